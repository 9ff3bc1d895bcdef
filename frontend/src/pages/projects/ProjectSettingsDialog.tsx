// Edits a project's name, description, icon and colour.
import { Button, Group, Modal, Stack } from "@mantine/core";
import { useState } from "react";
import { notifyError, notifySuccess } from "../../components/notifications";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { useUpdateProjectMutation } from "../../services/api/globalApi";
import type { Project } from "../../state/types";
import { EMPTY_PROJECT_FORM, formOfProject, projectFormErrors, sameForm, type ProjectFormValues } from "./projectForm";
import { ProjectFormFields } from "./ProjectFormFields";

interface Props {
  opened: boolean;
  onClose: () => void;
  project: Project;
  onUpdated: () => void;
}

export function ProjectSettingsDialog({ opened, onClose, project, onUpdated }: Props) {
  const [update, { isLoading }] = useUpdateProjectMutation();
  const [initial, setInitial] = useState<ProjectFormValues>(EMPTY_PROJECT_FORM);
  const [values, setValues] = useState<ProjectFormValues>(EMPTY_PROJECT_FORM);

  // Taken from the project each time the dialog opens, not while it is open.
  useResetOnOpen(opened, () => {
    const form = formOfProject(project);
    setInitial(form);
    setValues(form);
  });

  const errors = projectFormErrors(values);
  const changed = !sameForm(values, initial);

  const save = async () => {
    // A name of only blanks is refused here as it is at creation.
    if (Object.keys(errors).length > 0) return;
    try {
      await update({ id: project.id, name: values.name, description: values.description, display_icon: values.displayIcon, display_color: values.displayColor.trim() }).unwrap();
    } catch (error) {
      console.error("[Projects] Update failed:", error);
      notifyError("Failed to update project. Please try again.");
      return;
    }
    notifySuccess(`Project "${values.name}" has been updated.`);
    onUpdated();
    onClose();
  };

  return (
    <Modal opened={opened} onClose={isLoading ? () => {} : onClose} title="Project settings" centered size="lg">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <Stack gap="md">
          <ProjectFormFields values={values} onChange={setValues} showErrors={changed} />
          <Group justify="flex-end">
            <Button
              variant="default"
              disabled={isLoading}
              onClick={() => {
                setValues(initial);
                onClose();
              }}
            >
              Cancel
            </Button>
            <Button type="submit" loading={isLoading} disabled={!changed || isLoading || Object.keys(errors).length > 0}>
              Save
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
