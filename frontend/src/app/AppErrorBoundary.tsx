// The root error boundary: reports what it catches (handled, with the component stack) and shows
// the crash screen in place of its children. Written here rather than taken from the error-report
// client, so that the first screen does not wait for that client to load; the crash screen's code
// is fetched once the page has loaded, before it is needed.
import { Component, lazy, Suspense, type ErrorInfo, type ReactNode } from "react";
import { reportRenderError } from "../services/telemetry/errorReportsLoader";
import { loadCrashScreen } from "./screenModules";

const CrashScreen = lazy(loadCrashScreen);

type State = { kind: "fine" } | { kind: "failed"; error: unknown };

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { kind: "fine" };

  static getDerivedStateFromError(error: unknown): State {
    return { kind: "failed", error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportRenderError(error, info.componentStack ?? "");
  }

  private readonly resetError = () => this.setState({ kind: "fine" });

  render(): ReactNode {
    if (this.state.kind === "fine") return this.props.children;
    const { error } = this.state;
    return (
      <Suspense fallback={null}>
        <CrashScreen error={error instanceof Error ? error : undefined} resetError={this.resetError} />
      </Suspense>
    );
  }
}
