// Stands in the route of a screen that has not been built yet: names the feature, nothing more.
import { Center, Title } from "@mantine/core";

export function FeaturePlaceholder({ name }: { name: string }) {
  return (
    <Center h="100%" p="xl">
      <Title order={2}>{name}</Title>
    </Center>
  );
}
