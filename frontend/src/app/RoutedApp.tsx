import { RouterProvider } from "react-router";
import { getAppRouter } from "./routes";

export default function RoutedApp() {
  return <RouterProvider router={getAppRouter()} />;
}
