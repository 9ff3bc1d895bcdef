// Second voice-typing step: the keycaps turn green while the shortcut is held.
import { Box, Button, Card, Group, Stack, Text, Title } from "@mantine/core";
import { IconArrowRight } from "@tabler/icons-react";
import { useState } from "react";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { ShortcutKeycaps } from "../../components/ShortcutKeycaps";
import { ChangeShortcutDialog } from "./ChangeShortcutDialog";
import { ShortcutKeys } from "../../components/ShortcutKeys";

export function ShortcutTestStep({ onNext }: { onNext: () => void }) {
  const [changing, setChanging] = useState(false);
  return (
    <OnboardingStepLayout
      panel="grey"
      right={
        <Stack h="100%" justify="center" align="center" p="xl">
          <Card radius="lg" p="xl" shadow="sm" w="100%" maw={460}>
            <Stack gap="lg" align="center">
              <Text fw={700} ta="center">
                Does the button turn green while pressing it?
              </Text>
              <Box p="xl" w="100%" style={{ background: "#F2F3F7", borderRadius: 12, display: "flex", justifyContent: "center" }}>
                <ShortcutKeycaps />
              </Box>
              <Group>
                <Button variant="light" onClick={() => setChanging(true)}>
                  No, change shortcut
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
      <Title order={2}>Press the keyboard shortcut to test it out.</Title>
      <Text>
        We recommend the <ShortcutKeys /> key at the bottom left of the keyboard.
      </Text>
      <ChangeShortcutDialog opened={changing} onClose={() => setChanging(false)} />
    </OnboardingStepLayout>
  );
}
