// The introduction a feature page shows until its onboarding is done.
import { Button, Center, Image, Stack, Text, Title } from "@mantine/core";
import { LazyMotion, domAnimation, m } from "motion/react";
import type { ReactNode } from "react";

interface Props {
  title: string;
  description: ReactNode;
  splashImage: string;
  onStartClick: () => void;
}

export function FeatureIntro({ title, description, splashImage, onStartClick }: Props) {
  return (
    <LazyMotion features={domAnimation}>
      <m.div initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={{ duration: 0.4, ease: "easeOut" }} style={{ height: "100%" }}>
        <Center h="100%" p="xl">
          <Stack align="center" maw={640} gap="md">
            <Image src={splashImage} alt="" maw={500} mah={274} fit="contain" />
            <Title order={2} ta="center">
              {title}
            </Title>
            <Text ta="center" c="dimmed">
              {description}
            </Text>
            <Button w={200} onClick={onStartClick}>
              Start
            </Button>
          </Stack>
        </Center>
      </m.div>
    </LazyMotion>
  );
}
