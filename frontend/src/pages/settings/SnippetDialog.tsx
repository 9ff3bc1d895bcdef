// Adding or editing one snippet.
import { Button, Group, Modal, Stack, Text, TextInput, Textarea } from "@mantine/core";
import { useState } from "react";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { MAX_SNIPPET_REPLACEMENT_LENGTH, MAX_SNIPPET_VALUE_LENGTH, type Snippet } from "../../services/settings/snippets";
import { validateSnippet, type SnippetForm } from "../../services/settings/styleRules";

interface Props {
  opened: boolean;
  /** The snippet edited, or the value to start a new one with. */
  snippet: Snippet | null;
  initialValue?: string;
  onClose: () => void;
  onSubmit: (form: SnippetForm, editedId: string | null) => void;
}

const Counter = ({ length, max }: { length: number; max: number }) => (
  <Text size="xs" c="dimmed" ta="right">
    {length}/{max}
  </Text>
);

export function SnippetDialog({ opened, snippet, initialValue = "", onClose, onSubmit }: Props) {
  const [form, setForm] = useState<SnippetForm>({ value: "", replacement: "" });
  const [errors, setErrors] = useState<Partial<Record<keyof SnippetForm, string>>>({});

  useResetOnOpen(opened, () => {
    setForm(snippet ? { value: snippet.value, replacement: snippet.replacement } : { value: initialValue, replacement: "" });
    setErrors({});
  });

  const change = (key: keyof SnippetForm, value: string) => {
    setForm((f) => ({ ...f, [key]: value }));
    setErrors((e) => ({ ...e, [key]: undefined }));
  };

  return (
    <Modal opened={opened} onClose={onClose} title={snippet ? "Edit Snippet" : "Add new Snippet"} size="lg" centered overlayProps={{ backgroundOpacity: 0.1, blur: 2 }}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const found = validateSnippet(form);
          setErrors(found);
          if (Object.keys(found).length) return;
          onSubmit(form, snippet?.id ?? null);
        }}
      >
        <Stack>
          <Stack gap={2}>
            <TextInput
              label="Snippet"
              placeholder="insert my email address"
              maxLength={MAX_SNIPPET_VALUE_LENGTH}
              value={form.value}
              onChange={(e) => change("value", e.currentTarget.value)}
              inputWrapperOrder={["label", "input", "description", "error"]}
              description={<Counter length={form.value.length} max={MAX_SNIPPET_VALUE_LENGTH} />}
              error={errors.value}
            />
          </Stack>
          <Textarea
            label="Replacement"
            placeholder="ana.lima@example.com"
            autosize
            minRows={3}
            maxLength={MAX_SNIPPET_REPLACEMENT_LENGTH}
            value={form.replacement}
            onChange={(e) => change("replacement", e.currentTarget.value)}
            inputWrapperOrder={["label", "input", "description", "error"]}
            description={<Counter length={form.replacement.length} max={MAX_SNIPPET_REPLACEMENT_LENGTH} />}
            error={errors.replacement}
          />
          <Group justify="flex-end">
            <Button variant="default" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit">{snippet ? "Save Changes" : "Add Snippet"}</Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
