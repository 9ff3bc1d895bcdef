// What sits around the routed application: device monitoring, and the live recording session
// inside it. Its own download: the session's engine is not needed before the routed application.
import type { ReactNode } from "react";
import { DeviceMonitorProvider } from "../components/devices/DeviceMonitorProvider";
import { RecordingProvider } from "../components/recording/RecordingProvider";

export default function RoutedProviders({ children }: { children: ReactNode }) {
  return (
    <DeviceMonitorProvider>
      <RecordingProvider>{children}</RecordingProvider>
    </DeviceMonitorProvider>
  );
}
