// Steps 3 and 4: the microphone, and on macOS screen capture. Quorel records through the sound
// server itself; the page's own microphone request is what the webview asks the shell about.
import { Text, Title } from "@mantine/core";
import micPicture from "../../assets/onboarding-mic-permission-linux.svg";
import screenPicture from "../../assets/onboarding-screen-capture-permission.svg";
import { notifyError } from "../../components/notifications";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { GrantedRow } from "../../components/onboarding/GrantedRow";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { usePermissions } from "../../hooks/usePermissions";
import { invoke } from "../../platform/bridge";
import { IpcCommand } from "../../platform/ipc";

const KINDS = {
  microphone: {
    bold: "Allow Quorel to use your microphone.",
    dimmed: "This allows Quorel to capture your speech when activated. Quorel listens to the sound server’s input devices only while you dictate or record.",
    open: IpcCommand.OPEN_MICROPHONE_PERMISSIONS,
    picture: micPicture,
  },
  screen: {
    bold: "Allow Quorel to capture your screen.",
    dimmed: "This allows Quorel to read on-screen content when activated.",
    open: IpcCommand.OPEN_SCREEN_CAPTURE_PERMISSIONS,
    picture: screenPicture,
  },
} as const;

export async function openSystemSettings(command: (typeof KINDS)[keyof typeof KINDS]["open"] | typeof IpcCommand.OPEN_ACCESSIBILITY_PERMISSIONS): Promise<void> {
  const opened = await invoke<boolean>(command).catch((error: unknown) => {
    console.error("[ONBOARDING] Opening the system settings failed:", error);
    return false;
  });
  if (opened !== true) notifyError("Couldn't open system settings.");
}

export function PermissionStep({ kind, onNext }: { kind: keyof typeof KINDS; onNext: () => void }) {
  const permissions = usePermissions();
  const text = KINDS[kind];
  const granted = kind === "microphone" ? permissions.hasMicPermission : permissions.hasScreenCapturePermission;
  const allow = () => void (kind === "microphone" ? permissions.requestMicrophonePermission() : permissions.requestScreenCapturePermission());
  return (
    <OnboardingStepLayout panel="grey" right={text.picture} action={<AppearingButton shown={granted} onClick={onNext}>Continue</AppearingButton>}>
      <Title order={2}>Setup Quorel on your computer</Title>
      <Text fw={700}>{text.bold}</Text>
      <Text c="dimmed">{text.dimmed}</Text>
      <GrantedRow isLoading={permissions.isLoading} granted={granted} onAllow={allow} onOpenSettings={() => void openSystemSettings(text.open)} />
    </OnboardingStepLayout>
  );
}
