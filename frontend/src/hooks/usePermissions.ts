// The operating-system permissions dictation and recording need, checked when the component
// mounts; requests poll every second until granted or until the component leaves.
import { useCallback, useEffect, useRef, useState } from "react";
import { showPrompt } from "../components/prompt";
import { invoke } from "../platform/bridge";
import { IpcCommand, invokeCommand } from "../platform/ipc";
import { relaunch } from "../platform/process";
import { reportException } from "../services/telemetry/errorReportsLoader";
import { isMacOS } from "../utils/platformName";

export const PERMISSION_POLL_MS = 1000;

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

async function askForMicrophone(): Promise<MediaStream> {
  if (!navigator.mediaDevices?.getUserMedia) throw new Error("microphone access is not available");
  return navigator.mediaDevices.getUserMedia({ audio: true });
}

/**
 * Whether the page may use the microphone: the permission query's answer when it is decided,
 * otherwise a real request (its stream is stopped at once).
 */
export async function checkMicrophonePermission(): Promise<boolean> {
  try {
    const status = await navigator.permissions?.query({ name: "microphone" as PermissionName });
    if (status?.state === "granted") return true;
    if (status?.state === "denied") return false;
  } catch {
    // no usable query: ask below
  }
  try {
    stopTracks(await askForMicrophone());
    return true;
  } catch {
    return false;
  }
}

const check = (command: typeof IpcCommand.CHECK_ACCESSIBILITY_PERMISSION | typeof IpcCommand.CHECK_SCREEN_CAPTURE_PERMISSION) =>
  invoke<boolean>(command).then(
    (granted) => granted === true,
    () => false,
  );

export interface Permissions {
  isLoading: boolean;
  hasMicPermission: boolean;
  hasAccessibilityPermission: boolean;
  hasScreenCapturePermission: boolean;
  requestMicrophonePermission: () => Promise<boolean>;
  requestAccessibilityPermission: () => Promise<void>;
  requestScreenCapturePermission: () => Promise<void>;
}

export function usePermissions(): Permissions {
  const [isLoading, setLoading] = useState(true);
  const [hasMicPermission, setMic] = useState(false);
  const [hasAccessibilityPermission, setAccessibility] = useState(false);
  const [hasScreenCapturePermission, setScreenCapture] = useState(false);
  const poll = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const mounted = useRef(true);

  const stopPoll = () => {
    clearInterval(poll.current);
    poll.current = undefined;
  };

  useEffect(() => {
    mounted.current = true;
    Promise.all([check(IpcCommand.CHECK_ACCESSIBILITY_PERMISSION), checkMicrophonePermission(), check(IpcCommand.CHECK_SCREEN_CAPTURE_PERMISSION)]).then(([accessibility, mic, screen]) => {
      if (!mounted.current) return;
      setAccessibility(accessibility);
      setMic(mic);
      setScreenCapture(screen);
      setLoading(false);
    });
    return () => {
      mounted.current = false;
      stopPoll();
    };
  }, []);

  // Only one poll runs: a new request replaces the poll of an earlier one.
  const startPoll = (command: Parameters<typeof check>[0], granted: () => void) => {
    stopPoll();
    if (!mounted.current) return;
    const timer = setInterval(async () => {
      if (!(await check(command)) || poll.current !== timer) return;
      stopPoll();
      if (mounted.current) granted();
    }, PERMISSION_POLL_MS);
    poll.current = timer;
  };

  const requestMicrophonePermission = useCallback(async () => {
    try {
      stopTracks(await askForMicrophone());
      if (mounted.current) setMic(true);
      return true;
    } catch (error) {
      reportException(error);
      return false;
    }
  }, []);

  const requestAccessibilityPermission = useCallback(async () => {
    try {
      await invokeCommand(IpcCommand.REQUEST_ACCESSIBILITY_PERMISSION);
      startPoll(IpcCommand.CHECK_ACCESSIBILITY_PERMISSION, () => {
        setAccessibility(true);
        showPrompt("Relaunch Required", "Please relaunch the application for the changes to take effect.", {
          confirmText: "Relaunch now",
          onConfirm: () => void relaunch(),
        });
      });
    } catch (error) {
      console.error("Failed to request accessibility", error);
    }
  }, []);

  const requestScreenCapturePermission = useCallback(async () => {
    try {
      if (!(await isMacOS())) return;
      await invokeCommand(IpcCommand.REQUEST_SCREEN_CAPTURE_PERMISSION);
      await invokeCommand(IpcCommand.OPEN_SCREEN_CAPTURE_PERMISSIONS);
      startPoll(IpcCommand.CHECK_SCREEN_CAPTURE_PERMISSION, () => setScreenCapture(true));
    } catch (error) {
      console.error("Failed to request screen capture permission", error);
    }
  }, []);

  return { isLoading, hasMicPermission, hasAccessibilityPermission, hasScreenCapturePermission, requestMicrophonePermission, requestAccessibilityPermission, requestScreenCapturePermission };
}
