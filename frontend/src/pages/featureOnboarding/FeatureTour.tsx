// The one-screen introduction of a recording feature: three cards on the left, a carousel of
// their pictures on the right; a card and its slide are always selected together.
import "@mantine/carousel/styles.css";
import { Carousel } from "@mantine/carousel";
import { Box, Image, Stack, Text, Title, UnstyledButton } from "@mantine/core";
import type { EmblaCarouselType } from "embla-carousel";
import { LazyMotion, domAnimation, m } from "motion/react";
import { useState } from "react";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { OnboardingFrame } from "../../components/onboarding/OnboardingFrame";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { FeatureCard } from "./FeatureCard";

export interface TourCard {
  title: string;
  description: string;
  picture: string;
}

interface Props {
  heading: string;
  paragraph: string;
  cards: readonly TourCard[];
  finishLabel: string;
  onFinish: () => void;
}

export function FeatureTour({ heading, paragraph, cards, finishLabel, onFinish }: Props) {
  const [selected, setSelected] = useState(0);
  const [embla, setEmbla] = useState<EmblaCarouselType | null>(null);
  const select = (index: number) => {
    setSelected(index);
    embla?.scrollTo(index);
  };
  return (
    <OnboardingFrame stepKey="tour" direction={1}>
      <OnboardingStepLayout
        panel="gradient"
        action={
          <AppearingButton shown onClick={onFinish}>
            {finishLabel}
          </AppearingButton>
        }
        right={
          <Box h="100%" style={{ position: "relative" }}>
            <Carousel h="100%" height="100%" withControls={false} withIndicators={false} getEmblaApi={setEmbla} onSlideChange={setSelected} styles={{ viewport: { height: "100%" }, container: { height: "100%" } }}>
              {cards.map((card) => (
                <Carousel.Slide key={card.title} h="100%">
                  <Box h="100%" p="xl" style={{ display: "flex", alignItems: "center", justifyContent: "center" }}>
                    <Image src={card.picture} alt={card.title} mah={400} fit="contain" />
                  </Box>
                </Carousel.Slide>
              ))}
            </Carousel>
            <LazyMotion features={domAnimation}>
              <Box style={{ position: "absolute", bottom: 24, left: 0, right: 0, display: "flex", gap: 8, justifyContent: "center" }}>
                {cards.map((card, i) => (
                  <UnstyledButton key={card.title} aria-label={`Show ${card.title}`} aria-current={i === selected} onClick={() => select(i)}>
                    <m.div animate={{ width: i === selected ? 28 : 8, opacity: i === selected ? 1 : 0.5 }} transition={{ type: "spring", stiffness: 400, damping: 30 }} style={{ height: 8, borderRadius: 4, background: "white" }} />
                  </UnstyledButton>
                ))}
              </Box>
            </LazyMotion>
          </Box>
        }
      >
        <Title order={2}>{heading}</Title>
        <Text>{paragraph}</Text>
        <Stack gap="sm">
          {cards.map((card, i) => (
            <FeatureCard key={card.title} title={card.title} description={card.description} selected={i === selected} onClick={() => select(i)} />
          ))}
        </Stack>
      </OnboardingStepLayout>
    </OnboardingFrame>
  );
}
