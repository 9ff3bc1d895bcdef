// First voice-typing step: Quorel may put text into other applications. On X11 that needs no
// grant and the check answers at once; a Wayland session cannot allow it at all.
import { Alert, Text, Title } from "@mantine/core";
import { IconInfoCircle } from "@tabler/icons-react";
import picture from "../../assets/onboarding-voicetyping-permissions-linux.svg";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { GrantedRow } from "../../components/onboarding/GrantedRow";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import type { Permissions } from "../../hooks/usePermissions";
import { IpcCommand } from "../../platform/ipc";
import { knownPlatformName } from "../../utils/platformName";
import { openSystemSettings } from "../onboarding/PermissionStep";

export const X11_NEEDED = "Quorel inserts spoken words through the X11 display server. This session does not offer it (it is probably a Wayland session): sign out and choose an X11 (Xorg) session to use voice typing.";

export function AccessibilityStep({ permissions, onNext }: { permissions: Permissions; onNext: () => void }) {
  const linux = knownPlatformName() !== "macos" && knownPlatformName() !== "windows";
  const granted = permissions.hasAccessibilityPermission;
  return (
    <OnboardingStepLayout panel="grey" right={picture} action={<AppearingButton shown={granted} onClick={onNext}>Continue</AppearingButton>}>
      <Title order={2}>Setup Voice Typing</Title>
      <Text fw={700}>Allow Quorel to insert spoken words.</Text>
      <Text c="dimmed">This lets Quorel put your spoken words in the right textbox.</Text>
      {linux && !permissions.isLoading && !granted ? (
        <Alert color="orange" icon={<IconInfoCircle size={18} />}>
          {X11_NEEDED}
        </Alert>
      ) : (
        <GrantedRow
          isLoading={permissions.isLoading}
          granted={granted}
          onAllow={() => void permissions.requestAccessibilityPermission()}
          onOpenSettings={() => void openSystemSettings(IpcCommand.OPEN_ACCESSIBILITY_PERMISSIONS)}
        />
      )}
    </OnboardingStepLayout>
  );
}
