// The microphone choice with a small level meter beside it.
import { Group, Select, Stack, Text } from "@mantine/core";
import { IconMicrophone } from "@tabler/icons-react";
import { AudioLevelBars } from "./AudioLevelBars";
import { useDeviceMonitor } from "./DeviceMonitorProvider";
import { useAudioLevelMonitor } from "./useAudioLevelMonitor";

export function AudioInputPicker() {
  const { activeDevice, availableAudioDevices, switchToDevice } = useDeviceMonitor();
  useAudioLevelMonitor(activeDevice?.deviceId);
  const options = availableAudioDevices.filter((d) => d.deviceId).map((d) => ({ value: d.deviceId, label: d.isDefault ? `${d.label} (default)` : d.label }));
  return (
    <Stack gap={4}>
      <Group wrap="nowrap" gap="sm">
        <Select
          style={{ flex: 1 }}
          placeholder="Select audio device"
          leftSection={<IconMicrophone size={16} />}
          clearable={false}
          allowDeselect={false}
          data={options}
          value={activeDevice?.deviceId ?? null}
          onChange={(id) => void switchToDevice(availableAudioDevices.find((d) => d.deviceId === id) ?? null)}
        />
        <AudioLevelBars count={8} barWidth={5} gap={5} barHeight={30} />
      </Group>
      {availableAudioDevices.length === 0 && (
        <Text size="xs" c="dimmed">
          No audio devices found. Grant microphone permission to see available devices.
        </Text>
      )}
    </Stack>
  );
}
