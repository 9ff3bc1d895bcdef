// The project's icon in the page header; opens the "Project icon" dialog to change icon and colour.
import { ActionIcon, Button, Group, Modal, Stack, Tooltip } from "@mantine/core";
import { useState } from "react";
import { notifyError } from "../../components/notifications";
import { projectColor, projectIcon } from "../../components/projects/projectAppearance";
import { useUpdateProjectMutation } from "../../services/api/globalApi";
import type { Project } from "../../state/types";
import { appearanceChanges, formOfProject } from "./projectForm";
import { ProjectAppearancePicker } from "./ProjectAppearancePicker";

interface Props {
  project: Project | undefined;
  disabled: boolean;
}

export function ProjectIconButton({ project, disabled }: Props) {
  const [update, { isLoading }] = useUpdateProjectMutation();
  const [opened, setOpened] = useState(false);
  const [icon, setIcon] = useState("");
  const [color, setColor] = useState("");
  const Icon = projectIcon(project?.display_icon);
  const drawn = projectColor(project?.display_color);

  if (disabled || !project) return <Icon size={24} color={drawn} aria-label="Project icon" />;

  const open = () => {
    const form = formOfProject(project);
    setIcon(form.displayIcon);
    setColor(form.displayColor);
    setOpened(true);
  };

  const save = async () => {
    const changes = appearanceChanges(project, icon, color.trim());
    if (Object.keys(changes).length === 0) {
      setOpened(false);
      return;
    }
    try {
      await update({ id: project.id, ...changes }).unwrap();
    } catch (error) {
      console.error("[Projects] Icon update failed:", error);
      notifyError("Failed to update project. Please try again later.");
      return;
    }
    setOpened(false);
  };

  return (
    <>
      <Tooltip label="Change icon">
        <ActionIcon variant="subtle" size="lg" onClick={open} aria-label="Change icon">
          <Icon size={24} color={drawn} />
        </ActionIcon>
      </Tooltip>
      <Modal opened={opened} onClose={isLoading ? () => {} : () => setOpened(false)} title="Project icon" centered>
        <Stack gap="md">
          <ProjectAppearancePicker color={color} icon={icon} onColorChange={setColor} onIconChange={setIcon} />
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setOpened(false)} disabled={isLoading}>
              Cancel
            </Button>
            <Button onClick={save} loading={isLoading}>
              Save
            </Button>
          </Group>
        </Stack>
      </Modal>
    </>
  );
}
