// The onboarding's microphone choice: one card per input device, the chosen one with live bars.
import { Card, Modal, Stack, Text, UnstyledButton } from "@mantine/core";
import { useEffect, useRef, useState } from "react";
import { AudioLevelBars } from "../../components/devices/AudioLevelBars";
import { getAudioDevices, type AudioDevice } from "../../components/devices/audioDevices";
import { useDeviceMonitor } from "../../components/devices/DeviceMonitorProvider";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import { palette } from "../../utils/palette";
import { initialChoice, pickerOrder } from "./microphoneChoice";

export function MicrophonePickerDialog({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  const { switchToDevice } = useDeviceMonitor();
  const [devices, setDevices] = useState<AudioDevice[]>([]);
  const [chosen, setChosen] = useState<string | null>(null);
  const { settings, isLoaded } = useDesktopSettings();
  // The stored choice as it is when the list arrives; later writes come from this dialog itself.
  const stored = useRef(settings.selectedAudioInput);
  stored.current = settings.selectedAudioInput;

  useEffect(() => {
    if (!opened || !isLoaded) return;
    let live = true;
    getAudioDevices().then((devices) => {
      if (!live) return;
      const list = pickerOrder(devices);
      setDevices(list);
      setChosen(initialChoice(list, stored.current));
    });
    return () => {
      live = false;
    };
  }, [opened, isLoaded]);

  const choose = (device: AudioDevice) => {
    setChosen(device.deviceId);
    void switchToDevice(device);
  };

  return (
    <Modal opened={opened} onClose={onClose} withCloseButton={false} centered overlayProps={{ backgroundOpacity: 0.1, blur: 2 }}>
      <Stack gap="sm">
        <Text fw={700} ta="center">
          Select your microphone
        </Text>
        {devices.map((device) => {
          const selected = device.deviceId === chosen;
          return (
            <UnstyledButton key={device.deviceId} onClick={() => choose(device)} aria-pressed={selected}>
              <Card withBorder={false} radius="md" p="md" bg={palette.neutral.lightBlue} style={{ border: `2px solid ${selected ? palette.primary[500] : "transparent"}` }}>
                <Stack gap={8}>
                  <Text size="sm" fw={500}>
                    {device.isDefault ? `${device.label} (default)` : device.label}
                  </Text>
                  {selected && <AudioLevelBars count={8} barWidth={5} gap={5} barHeight={30} />}
                </Stack>
              </Card>
            </UnstyledButton>
          );
        })}
      </Stack>
    </Modal>
  );
}
