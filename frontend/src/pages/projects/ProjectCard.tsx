// One shared project in the grid of the projects page.
import { Box, Group, Paper, Stack, Text, UnstyledButton } from "@mantine/core";
import { IconArrowRight, IconFileText, IconUsers } from "@tabler/icons-react";
import { useState } from "react";
import { projectColor, projectIcon, projectTint } from "../../components/projects/projectAppearance";
import type { Project } from "../../state/types";

interface Props {
  project: Project;
  /** Member counts mean nothing in a personal organization. */
  showMembers: boolean;
  onOpen: () => void;
}

export function ProjectCard({ project, showMembers, onOpen }: Props) {
  const [hover, setHover] = useState(false);
  const Icon = projectIcon(project.display_icon);
  const color = projectColor(project.display_color);
  return (
    <UnstyledButton onClick={onOpen} onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)} aria-label={project.name} data-testid="project-card" style={{ display: "block", transform: hover ? "scale(1.01)" : undefined, transition: "transform 150ms" }}>
      <Paper radius="lg" p="md" pos="relative" style={{ background: projectTint(color, 0.1), overflow: "hidden" }}>
        <Box pos="absolute" left={-20} bottom={-30} style={{ opacity: 0.15, pointerEvents: "none" }}>
          <Icon size={150} color={color} />
        </Box>
        <Stack gap="xs" pos="relative">
          <Group gap={8} wrap="nowrap" align="flex-start">
            <Icon size={20} color={color} style={{ flexShrink: 0, marginTop: 4 }} />
            <Text fw={700} fz={20} c={color} lineClamp={2}>
              {project.name}
            </Text>
          </Group>
          <Text size="sm" c="dimmed" lineClamp={3} mih="4.65em">
            {project.description || " "}
          </Text>
          <Group gap="md" justify="space-between">
            <Group gap="md">
              {showMembers && (
                <Group gap={4} aria-label="Members">
                  <IconUsers size={16} />
                  <Text size="sm">{project.member_count}</Text>
                </Group>
              )}
              <Group gap={4} aria-label="Transcriptions">
                <IconFileText size={16} />
                <Text size="sm">{project.transcription_count}</Text>
              </Group>
            </Group>
            <Group gap={4}>
              <Text size="sm" fw={600}>
                View
              </Text>
              <IconArrowRight size={16} style={{ transform: hover ? "translateX(3px)" : undefined, transition: "transform 150ms" }} />
            </Group>
          </Group>
        </Stack>
      </Paper>
    </UnstyledButton>
  );
}
