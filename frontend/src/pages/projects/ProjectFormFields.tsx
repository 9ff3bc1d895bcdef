// Name, description and look of a project, as the create and settings dialogs edit them.
import { Stack, TextInput, Textarea } from "@mantine/core";
import { DESCRIPTION_MAX, NAME_MAX, type ProjectFormValues, projectFormErrors } from "./projectForm";
import { ProjectAppearancePicker } from "./ProjectAppearancePicker";

interface Props {
  values: ProjectFormValues;
  onChange: (values: ProjectFormValues) => void;
  /** Errors show once the user tried to submit. */
  showErrors: boolean;
}

export function ProjectFormFields({ values, onChange, showErrors }: Props) {
  const errors = showErrors ? projectFormErrors(values) : {};
  const set = (patch: Partial<ProjectFormValues>) => onChange({ ...values, ...patch });
  return (
    <Stack gap="sm">
      <TextInput label="Project name" placeholder="Enter project name" maxLength={NAME_MAX} withAsterisk value={values.name} onChange={(e) => set({ name: e.currentTarget.value })} error={errors.name} data-autofocus />
      <Textarea label="Description" placeholder="Enter project description (optional)" maxLength={DESCRIPTION_MAX} minRows={3} autosize value={values.description} onChange={(e) => set({ description: e.currentTarget.value })} error={errors.description} />
      <ProjectAppearancePicker color={values.displayColor} icon={values.displayIcon} onColorChange={(displayColor) => set({ displayColor })} onIconChange={(displayIcon) => set({ displayIcon })} colorError={errors.displayColor} />
    </Stack>
  );
}
