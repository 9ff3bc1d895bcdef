// Step 2: what the user will use Quorel for.
import { Chip, Stack, Title } from "@mantine/core";
import { useState } from "react";
import splash from "../../assets/onboarding-questionnaire2-splash.svg";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { SHUFFLED_USE_CASES, toggled } from "./onboardingSteps";

export function UseCaseStep({ onSubmit }: { onSubmit: (ids: string[]) => void }) {
  const [chosen, setChosen] = useState<string[]>([]);
  return (
    <OnboardingStepLayout panel="gradient" right={splash} action={<AppearingButton shown={chosen.length > 0} onClick={() => onSubmit(chosen)}>Continue</AppearingButton>}>
      <Title order={2}>What will you use Quorel for?</Title>
      <Stack gap={8}>
        {SHUFFLED_USE_CASES.map((useCase) => (
          <Chip
            key={useCase.id}
            checked={chosen.includes(useCase.id)}
            onChange={() => setChosen((c) => toggled(c, useCase.id))}
            variant="outline"
            size="md"
            styles={{ root: { width: "100%" }, label: { width: "100%" } }}
          >
            {useCase.title}
          </Chip>
        ))}
      </Stack>
    </OnboardingStepLayout>
  );
}
