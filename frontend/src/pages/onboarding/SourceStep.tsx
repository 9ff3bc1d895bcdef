// Step 1: where the user heard of Quorel, with a follow-up question for some answers.
import { Chip, Collapse, Group, Stack, Text, TextInput, Title } from "@mantine/core";
import { IconBrandInstagram, IconBrandTiktok, IconBrandX, IconBrandYoutube, IconDots } from "@tabler/icons-react";
import { useState, type ReactNode } from "react";
import splash from "../../assets/onboarding-questionnaire-splash.svg";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { CHAT_APPS, EMPTY_SOURCE_ANSWERS, SOCIAL_PLATFORMS, SOURCES, toggled, type SourceAnswers } from "./onboardingSteps";

const PLATFORM_ICONS: Record<string, ReactNode> = {
  TikTok: <IconBrandTiktok size={14} />,
  Instagram: <IconBrandInstagram size={14} />,
  YouTube: <IconBrandYoutube size={14} />,
  X: <IconBrandX size={14} />,
  Other: <IconDots size={14} />,
};

function Chips({ options, chosen, onToggle, icons }: { options: readonly string[]; chosen: string[]; onToggle: (v: string) => void; icons?: Record<string, ReactNode> }) {
  return (
    <Group gap={8}>
      {options.map((option) => (
        <Chip key={option} checked={chosen.includes(option)} onChange={() => onToggle(option)} variant="outline">
          {icons?.[option] ? (
            <Group gap={4} wrap="nowrap" component="span">
              {icons[option]}
              {option}
            </Group>
          ) : (
            option
          )}
        </Chip>
      ))}
    </Group>
  );
}

function FollowUp({ open, label, children }: { open: boolean; label: string; children: ReactNode }) {
  return (
    <Collapse expanded={open} transitionDuration={200}>
      <Stack gap={8} pt={4}>
        <Text size="sm" c="dimmed">
          {label}
        </Text>
        {children}
      </Stack>
    </Collapse>
  );
}

export function SourceStep({ onSubmit }: { onSubmit: (answers: SourceAnswers) => void }) {
  const [a, setA] = useState<SourceAnswers>(EMPTY_SOURCE_ANSWERS);
  const set = (patch: Partial<SourceAnswers>) => setA((prev) => ({ ...prev, ...patch }));
  const has = (source: string) => a.sources.includes(source);
  return (
    <OnboardingStepLayout panel="gradient" right={splash} action={<AppearingButton shown={a.sources.length > 0} onClick={() => onSubmit(a)}>Continue</AppearingButton>}>
      <Title order={2}>Hello! A few questions to get started.</Title>
      <Text c="dimmed">Where did you hear about us?</Text>
      <Chips options={SOURCES} chosen={a.sources} onToggle={(v) => set({ sources: toggled(a.sources, v) })} />
      <FollowUp open={has("Social media")} label="Which platform?">
        <Chips options={SOCIAL_PLATFORMS} chosen={a.socialPlatforms} icons={PLATFORM_ICONS} onToggle={(v) => set({ socialPlatforms: toggled(a.socialPlatforms, v) })} />
        {a.socialPlatforms.includes("Other") && <TextInput placeholder="Which platform?" value={a.socialOther} onChange={(e) => set({ socialOther: e.currentTarget.value })} />}
      </FollowUp>
      <FollowUp open={has("Newsletter")} label="Which newsletter?">
        <TextInput placeholder="Newsletter name" value={a.newsletter} onChange={(e) => set({ newsletter: e.currentTarget.value })} />
      </FollowUp>
      <FollowUp open={has("AI chat")} label="Which chat app?">
        <Chips options={CHAT_APPS} chosen={a.chatApps} onToggle={(v) => set({ chatApps: toggled(a.chatApps, v) })} />
        {a.chatApps.includes("Other") && <TextInput placeholder="Which app?" value={a.chatOther} onChange={(e) => set({ chatOther: e.currentTarget.value })} />}
      </FollowUp>
      <FollowUp open={has("Other")} label="Please specify">
        <TextInput placeholder="How did you hear about us?" value={a.other} onChange={(e) => set({ other: e.currentTarget.value })} />
      </FollowUp>
    </OnboardingStepLayout>
  );
}
