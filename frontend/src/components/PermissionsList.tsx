// One card per permission dictation and recording need, with its state or a Grant button.
import { Button, Group, Paper, Stack, Text, ThemeIcon } from "@mantine/core";
import { IconAccessible, IconCheck, IconDeviceDesktop, IconMicrophone } from "@tabler/icons-react";
import { useEffect, useState, type ReactNode } from "react";
import { getPlatformName, knownPlatformName, useIsMacOS } from "../utils/platformName";
import type { Permissions } from "../hooks/usePermissions";

function PermissionCard({ icon, title, description, granted, onGrant }: { icon: ReactNode; title: string; description: string; granted: boolean; onGrant?: () => void }) {
  return (
    <Paper radius="sm" p="sm" bg="#F2F3F7">
      <Group justify="space-between" wrap="nowrap">
        <Group wrap="nowrap" gap="sm">
          {icon}
          <Stack gap={0}>
            <Text size="sm" fw={600}>
              {title}
            </Text>
            <Text size="xs" c="dimmed">
              {description}
            </Text>
          </Stack>
        </Group>
        {granted ? (
          <Group gap={4} wrap="nowrap">
            <ThemeIcon color="green" size="sm" radius="xl">
              <IconCheck size={12} />
            </ThemeIcon>
            <Text size="sm">Granted</Text>
          </Group>
        ) : onGrant ? (
          <Button size="compact-sm" onClick={onGrant}>
            Grant
          </Button>
        ) : (
          <Text size="sm" c="dimmed">
            Not available
          </Text>
        )}
      </Group>
    </Paper>
  );
}

export function PermissionsList({ permissions }: { permissions: Permissions }) {
  const mac = useIsMacOS();
  const linux = useIsLinux();
  if (linux)
    return (
      <Stack gap="xs">
        <PermissionCard icon={<IconMicrophone size={20} />} title="Microphone" description="Required to capture your voice from the sound server's input devices" granted={permissions.hasMicPermission} onGrant={() => void permissions.requestMicrophonePermission()} />
        <PermissionCard
          icon={<IconAccessible size={20} />}
          title="Input control"
          description="Required to detect the shortcut and insert text into other applications (an X11 session with the XTest and XInput extensions)"
          granted={permissions.hasAccessibilityPermission}
          onGrant={() => void permissions.requestAccessibilityPermission()}
        />
        <PermissionCard icon={<IconDeviceDesktop size={20} />} title="System audio" description="Required to record system audio (a monitor source of the sound server)" granted={permissions.hasScreenCapturePermission} />
      </Stack>
    );
  return (
    <Stack gap="xs">
      <PermissionCard icon={<IconMicrophone size={20} />} title="Microphone" description="Required to capture your voice for dictation" granted={permissions.hasMicPermission} onGrant={() => void permissions.requestMicrophonePermission()} />
      <PermissionCard icon={<IconAccessible size={20} />} title="Accessibility" description="Required to detect focused text fields and insert text" granted={permissions.hasAccessibilityPermission} onGrant={() => void permissions.requestAccessibilityPermission()} />
      {mac && <PermissionCard icon={<IconDeviceDesktop size={20} />} title="Screen capture" description="Required to record system audio" granted={permissions.hasScreenCapturePermission} onGrant={() => void permissions.requestScreenCapturePermission()} />}
    </Stack>
  );
}

function useIsLinux(): boolean {
  const [linux, setLinux] = useState(() => knownPlatformName() === "linux");
  useEffect(() => {
    let live = true;
    getPlatformName().then(
      (name) => live && setLinux(name === "linux"),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return linux;
}
