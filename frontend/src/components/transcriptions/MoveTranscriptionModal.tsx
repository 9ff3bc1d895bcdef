// Moves one transcription into another shared project of the organization.
import { Box, Button, Group, Modal, Paper, Select, Stack, Text } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconArrowsExchange } from "@tabler/icons-react";
import { useEffect, useMemo, useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { useListProjectsQuery } from "../../services/api/globalApi";
import { useMoveTranscriptionMutation } from "../../services/api/regionalApi";
import type { Project } from "../../state/types";
import { notifyError, notifySuccess } from "../notifications";
import { projectColor, projectIcon } from "../projects/projectAppearance";

interface Props {
  opened: boolean;
  onClose: () => void;
  transcriptionId: string;
  transcriptionName: string;
  currentProjectId?: string;
  onMove?: () => void;
}

function ProjectLabel({ project }: { project: Pick<Project, "name" | "display_icon" | "display_color"> }) {
  const Icon = projectIcon(project.display_icon);
  const color = projectColor(project.display_color);
  return (
    <Group gap={6} wrap="nowrap">
      <Icon size={16} color={color} />
      <Text size="sm" truncate="end">
        {project.name}
      </Text>
      <Box w={8} h={8} style={{ borderRadius: 4, background: color, flexShrink: 0 }} />
    </Group>
  );
}

export function MoveTranscriptionModal({ opened, onClose, transcriptionId, transcriptionName, currentProjectId, onMove }: Props) {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const projectsQuery = useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken);
  const [move, { isLoading: moving }] = useMoveTranscriptionMutation();
  const [choice, setChoice] = useState<string | null>(null);
  const [touched, setTouched] = useState(false);

  useEffect(() => {
    if (opened) {
      setChoice(null);
      setTouched(false);
    }
  }, [opened]);

  const projects = useMemo(() => projectsQuery.data?.projects ?? [], [projectsQuery.data]);
  const choices = useMemo(() => projects.filter((p) => !p.is_personal && p.id !== currentProjectId), [projects, currentProjectId]);
  const byId = useMemo(() => new Map(projects.map((p) => [p.id, p])), [projects]);
  const current = currentProjectId ? byId.get(currentProjectId) : undefined;
  const chosen = choice ? byId.get(choice) : undefined;
  const loading = projectsQuery.isLoading;
  const ChosenIcon = chosen ? projectIcon(chosen.display_icon) : null;

  const close = () => {
    setChoice(null);
    setTouched(false);
    onClose();
  };

  const submit = async () => {
    setTouched(true);
    if (!choice) return;
    if (choice === currentProjectId) {
      notifyError("Cannot move transcription to the same project.");
      return;
    }
    try {
      await move({ id: transcriptionId, project_id: choice }).unwrap();
    } catch (error) {
      console.error("Failed to move transcription:", error);
      notifyError("Failed to move transcription. Please try again.");
      return;
    }
    notifySuccess(`"${transcriptionName}" has been moved successfully.`);
    onMove?.();
    close();
  };

  return (
    <Modal opened={opened} onClose={moving ? () => {} : close} title="Move transcription" centered>
      <Stack gap="md">
        {currentProjectId && (
          <Paper p="sm" radius="md" bg="gray.0">
            <Text size="xs" c="dimmed" mb={4}>
              Current location:
            </Text>
            {current ? current.is_personal ? <Text size="sm">Personal project</Text> : <ProjectLabel project={current} /> : <Text size="sm">Unknown Project</Text>}
          </Paper>
        )}
        <Select
          label="Move to project"
          placeholder={loading ? "Loading projects..." : "Select project"}
          data={choices.map((p) => ({ value: p.id, label: p.name }))}
          renderOption={({ option }) => {
            const project = byId.get(option.value);
            return project ? <ProjectLabel project={project} /> : option.label;
          }}
          leftSection={ChosenIcon ? <ChosenIcon size={16} color={projectColor(chosen?.display_color)} /> : undefined}
          value={choice}
          onChange={(value) => {
            setChoice(value);
            setTouched(true);
          }}
          searchable
          clearable
          withAsterisk
          disabled={loading || choices.length === 0}
          error={touched && !choice ? "Project is required" : undefined}
          comboboxProps={{ withinPortal: true }}
        />
        <Group justify="flex-end">
          <Button variant="default" onClick={close} disabled={moving}>
            Cancel
          </Button>
          <Button leftSection={<IconArrowsExchange size={16} />} loading={moving} disabled={moving || !choice} onClick={submit}>
            Move
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
