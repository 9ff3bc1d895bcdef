// A small pretend application window for the voice-typing demo.
import { Box, Group, Image, Text } from "@mantine/core";
import type { ReactNode } from "react";
import { palette } from "../../utils/palette";

export function MockAppWindow({ icon, name, children }: { icon: string; name: string; children: ReactNode }) {
  return (
    <Box h={400} style={{ background: palette.neutral.lightBlue, borderRadius: 16, overflow: "hidden", display: "flex", flexDirection: "column" }} aria-label={name}>
      <Group h={62} px="md" gap="sm" style={{ background: palette.primary[50], flexShrink: 0 }}>
        <Image src={icon} alt="" w={28} h={28} radius={6} />
        <Text fw={700}>{name}</Text>
      </Group>
      <Box p="md" style={{ flex: 1, minHeight: 0, display: "flex", flexDirection: "column" }}>
        {children}
      </Box>
    </Box>
  );
}
