// Step 6: the languages the user speaks; each change is saved at once by the picker.
import { Card, Stack, Text, Title } from "@mantine/core";
import { useState } from "react";
import { LanguageHintsPicker } from "../../components/LanguageHintsPicker";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";

export function LanguagesStep({ onFinish }: { onFinish: () => void }) {
  const [count, setCount] = useState(0);
  return (
    <OnboardingStepLayout
      panel="grey"
      right={
        <Stack h="100%" justify="center" align="center" p="xl">
          <Card radius="lg" p="xl" shadow="sm" w="100%" maw={480} mah="100%" style={{ overflowY: "auto" }}>
            <Stack gap="md">
              <Text fw={700}>Your selected languages</Text>
              <LanguageHintsPicker onCountChange={setCount} />
              <Stack align="flex-end">
                <AppearingButton shown={count > 0} onClick={onFinish}>
                  Continue
                </AppearingButton>
              </Stack>
            </Stack>
          </Card>
        </Stack>
      }
    >
      <Title order={2}>Select the languages you speak</Title>
      <Text c="dimmed">
        Quorel works with 60+ languages.
        <br />
        Select all the languages you speak or let Quorel detect them automatically.
      </Text>
    </OnboardingStepLayout>
  );
}
