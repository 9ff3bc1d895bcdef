// The root error boundary: reports what it catches (handled, with the component stack) and shows
// the crash screen in place of its children.
import { ErrorBoundary } from "@sentry/react";
import type { ReactNode } from "react";
import { CrashScreen } from "./CrashScreen";

export function AppErrorBoundary({ children }: { children: ReactNode }) {
  return (
    <ErrorBoundary fallback={({ error, resetError }) => <CrashScreen error={error instanceof Error ? error : undefined} resetError={resetError} />}>
      {children}
    </ErrorBoundary>
  );
}
