// Step 5: the user speaks and watches the level of the active input; another microphone can be
// chosen from here.
import { Button, Card, Group, Stack, Text, Title } from "@mantine/core";
import { IconArrowRight } from "@tabler/icons-react";
import { useState } from "react";
import { AudioLevelBars } from "../../components/devices/AudioLevelBars";
import { useDeviceMonitor } from "../../components/devices/DeviceMonitorProvider";
import { useAudioLevelMonitor } from "../../components/devices/useAudioLevelMonitor";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { MicrophonePickerDialog } from "./MicrophonePickerDialog";

export function MicTestStep({ onNext }: { onNext: () => void }) {
  const { activeDevice } = useDeviceMonitor();
  useAudioLevelMonitor(activeDevice?.deviceId);
  const [picking, setPicking] = useState(false);
  return (
    <OnboardingStepLayout
      panel="grey"
      right={
        <Stack h="100%" justify="center" align="center" p="xl">
          <Card radius="lg" p="xl" shadow="sm" w="100%" maw={440}>
            <Stack gap="lg" align="center">
              <Text fw={700} ta="center">
                Do you see blue bars moving while you speak?
              </Text>
              <AudioLevelBars count={28} barHeight={32} />
              {activeDevice && (
                <Text size="xs" c="dimmed" ta="center">
                  {activeDevice.label}
                </Text>
              )}
              <Group>
                <Button variant="light" onClick={() => setPicking(true)}>
                  Change microphone
                </Button>
                <Button rightSection={<IconArrowRight size={16} />} onClick={onNext}>
                  Yes
                </Button>
              </Group>
            </Stack>
          </Card>
        </Stack>
      }
    >
      <Title order={2}>Speak to test your microphone</Title>
      <Text c="dimmed">Your computer’s built-in mic will ensure optimal transcription.</Text>
      <MicrophonePickerDialog opened={picking} onClose={() => setPicking(false)} />
    </OnboardingStepLayout>
  );
}
