// Name, description and look of a project, as the create and settings dialogs edit them.
// A key press re-renders the two text fields only: the colour and icon picker (seventy icons with
// their tooltips) is kept apart with fixed handlers, so each key shows within a frame and keys
// typed before a click are handled before the click moves the focus.
import { Stack, TextInput, Textarea } from "@mantine/core";
import { memo, useCallback, type Dispatch, type SetStateAction } from "react";
import { focusAtOnce } from "../../hooks/useDialogOpening";
import { DESCRIPTION_MAX, NAME_MAX, type ProjectFormValues, projectFormErrors } from "./projectForm";
import { ProjectAppearancePicker } from "./ProjectAppearancePicker";

interface Props {
  values: ProjectFormValues;
  /** The form's state setter: every change is applied to the latest values, never to a render's copy. */
  onChange: Dispatch<SetStateAction<ProjectFormValues>>;
  /** Errors show once the user tried to submit. */
  showErrors: boolean;
}

const Appearance = memo(ProjectAppearancePicker);

export function ProjectFormFields({ values, onChange, showErrors }: Props) {
  const errors = showErrors ? projectFormErrors(values) : {};
  const setColor = useCallback((displayColor: string) => onChange((v) => ({ ...v, displayColor })), [onChange]);
  const setIcon = useCallback((displayIcon: string) => onChange((v) => ({ ...v, displayIcon })), [onChange]);
  return (
    <Stack gap="sm">
      <TextInput
        label="Project name"
        placeholder="Enter project name"
        maxLength={NAME_MAX}
        withAsterisk
        value={values.name}
        onChange={(e) => {
          const name = e.currentTarget.value;
          onChange((v) => ({ ...v, name }));
        }}
        error={errors.name}
        ref={focusAtOnce}
        data-autofocus
      />
      <Textarea
        label="Description"
        placeholder="Enter project description (optional)"
        maxLength={DESCRIPTION_MAX}
        minRows={3}
        autosize
        value={values.description}
        onChange={(e) => {
          const description = e.currentTarget.value;
          onChange((v) => ({ ...v, description }));
        }}
        error={errors.description}
      />
      <Appearance color={values.displayColor} icon={values.displayIcon} onColorChange={setColor} onIconChange={setIcon} colorError={errors.displayColor} />
    </Stack>
  );
}
