// The "Saving to" pill: which project the next recording is saved to.
import { Box, Group, Popover, ScrollArea, Stack, Text, UnstyledButton } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconCheck, IconChevronDown, IconFolderX } from "@tabler/icons-react";
import { useEffect, useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { projectColor, projectIcon } from "../../components/projects/projectAppearance";
import { useListProjectsQuery } from "../../services/api/globalApi";
import { useRecording } from "../../services/recording/RecordingContext";
import type { Project } from "../../state/types";
import { palette } from "../../utils/palette";
import { chosenProjectGone, projectChoices } from "./projectChoice";

const NONE_COLOR: string = palette.neutral.darkGrey2;

function ProjectRow({ project, selected, onClick }: { project: Project | null; selected: boolean; onClick: () => void }) {
  const Icon = project ? projectIcon(project.display_icon) : IconFolderX;
  const color = project ? projectColor(project.display_color) : NONE_COLOR;
  return (
    <UnstyledButton onClick={onClick} px="xs" py={6} style={{ borderRadius: 6 }} aria-pressed={selected}>
      <Group gap="xs" wrap="nowrap">
        <Icon size={16} color={color} />
        <Text size="sm" truncate="end" style={{ flex: 1 }}>
          {project ? project.name : "None"}
        </Text>
        {selected && <IconCheck size={14} />}
        <Box w={8} h={8} style={{ borderRadius: 4, background: color, flexShrink: 0 }} />
      </Group>
    </UnstyledButton>
  );
}

export function ProjectSelector() {
  const { recorderState, selectedProjectId, setSelectedProjectId } = useRecording();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const projects = useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken);
  const [opened, setOpened] = useState(false);
  const choices = projectChoices(projects.data?.projects, selectedProjectId);
  // Changing the target is allowed before a session and while it is paused.
  const inert = recorderState === "recording" || recorderState === "starting" || recorderState === "stopping";
  const shown = choices.shownIsNone ? null : choices.shown;
  const ShownIcon = shown ? projectIcon(shown.display_icon) : IconFolderX;
  const shownName = shown ? shown.name : "None";

  // The list of the organization selected now (never a cached list of another one) decides.
  const current = projects.isFetching ? undefined : projects.currentData?.projects;
  const gone = chosenProjectGone(current, selectedProjectId);
  useEffect(() => {
    if (gone) setSelectedProjectId(null);
  }, [gone, setSelectedProjectId]);

  const choose = (id: string | null) => {
    setSelectedProjectId(id);
    setOpened(false);
  };

  return (
    <Popover opened={opened && !inert} onChange={setOpened} position="top-start" width={260} shadow="md">
      <Popover.Target>
        <UnstyledButton
          aria-label="Saving to"
          disabled={inert}
          onClick={() => setOpened((o) => !o)}
          px="sm"
          py={6}
          maw="100%"
          style={{ borderRadius: 999, border: `1px solid ${palette.neutral.lightBlue}`, opacity: inert ? 0.6 : 1, cursor: inert ? "default" : "pointer" }}
        >
          {/* Where the pill is squeezed only the project name gives way; its whole name shows on hover. */}
          <Group gap={6} wrap="nowrap">
            <Text size="sm" c="dimmed" style={{ flexShrink: 0 }}>
              Saving to
            </Text>
            <ShownIcon size={16} color={shown ? projectColor(shown.display_color) : NONE_COLOR} style={{ flexShrink: 0 }} />
            <Text size="sm" fw={500} maw={140} truncate="end" title={shownName} style={{ minWidth: 0 }}>
              {shownName}
            </Text>
            <IconChevronDown size={14} style={{ flexShrink: 0 }} />
          </Group>
        </UnstyledButton>
      </Popover.Target>
      <Popover.Dropdown p="xs">
        <Text size="xs" fw={600} c="dimmed" px="xs" pb={4}>
          Select project
        </Text>
        <ScrollArea.Autosize mah={280}>
          <Stack gap={2}>
            {choices.personal && <ProjectRow project={null} selected={choices.noneSelected} onClick={() => choose(null)} />}
            {choices.others.map((p) => (
              <ProjectRow key={p.id} project={p} selected={!choices.noneSelected && p.id === selectedProjectId} onClick={() => choose(p.id)} />
            ))}
          </Stack>
        </ScrollArea.Autosize>
      </Popover.Dropdown>
    </Popover>
  );
}
