export function App() {
  return <div data-testid="app-ready">Quorel</div>;
}
