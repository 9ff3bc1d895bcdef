// Creates a shared project in the selected organization.
import { Button, Group, Modal, Stack } from "@mantine/core";
import { useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { notifyError, notifySuccess } from "../../components/notifications";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { useCreateProjectMutation } from "../../services/api/globalApi";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { EMPTY_PROJECT_FORM, projectFormErrors, type ProjectFormValues } from "./projectForm";
import { ProjectFormFields } from "./ProjectFormFields";

interface Props {
  opened: boolean;
  onClose: () => void;
  onCreated: () => void;
}

export function NewProjectDialog({ opened, onClose, onCreated }: Props) {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const [create, { isLoading }] = useCreateProjectMutation();
  const { capture } = useAnalytics();
  const [values, setValues] = useState<ProjectFormValues>(EMPTY_PROJECT_FORM);
  const [tried, setTried] = useState(false);

  useResetOnOpen(opened, () => {
    setValues(EMPTY_PROJECT_FORM);
    setTried(false);
  });

  const cancel = () => {
    setValues(EMPTY_PROJECT_FORM);
    setTried(false);
    onClose();
  };

  const submit = async () => {
    setTried(true);
    if (!organizationId || Object.keys(projectFormErrors(values)).length > 0) return;
    const name = values.name.trim();
    const description = values.description.trim();
    try {
      await create({ organization_id: organizationId, name, ...(description ? { description } : {}), display_icon: values.displayIcon, display_color: values.displayColor.trim() }).unwrap();
    } catch (error) {
      console.error("[Projects] Create failed:", error);
      notifyError("Failed to create project. Please try again.");
      return;
    }
    capture(AnalyticsEvent.PROJECT_CREATED, { display_icon: values.displayIcon, display_color: values.displayColor.trim() });
    notifySuccess(`Project "${name}" has been created.`);
    onCreated();
    onClose();
  };

  return (
    <Modal opened={opened} onClose={isLoading ? () => {} : cancel} title="New project" centered size="lg">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Stack gap="md">
          <ProjectFormFields values={values} onChange={setValues} showErrors={tried} />
          <Group justify="flex-end">
            <Button variant="default" onClick={cancel} disabled={isLoading}>
              Cancel
            </Button>
            <Button type="submit" loading={isLoading} disabled={isLoading}>
              Create
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
