// Creating or editing a custom text style (kept on this computer by the native side).
import { Button, ColorInput, Group, Modal, Stack, Text, TextInput, Textarea, Title } from "@mantine/core";
import { useState } from "react";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { notifyError } from "../../components/notifications";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { NEW_STYLE_COLOR, validateStyle, type StyleForm } from "../../services/settings/styleRules";
import type { TextStyleRecord } from "../../services/settings/textStyles";

interface Props {
  opened: boolean;
  /** The style edited; null for a new one. */
  style: TextStyleRecord | null;
  onClose: () => void;
}

const EMPTY: StyleForm = { prompt: "", name: "", color: NEW_STYLE_COLOR };

export function TextStyleDialog({ opened, style, onClose }: Props) {
  const [form, setForm] = useState<StyleForm>(EMPTY);
  const [errors, setErrors] = useState<Partial<Record<keyof StyleForm, string>>>({});
  const [busy, setBusy] = useState(false);

  useResetOnOpen(opened, () => {
    setForm(style ? { prompt: style.prompt, name: style.name, color: style.color } : EMPTY);
    setErrors({});
  });

  const change = (key: keyof StyleForm, value: string) => {
    setForm((f) => ({ ...f, [key]: value }));
    setErrors((e) => ({ ...e, [key]: undefined }));
  };

  const close = () => {
    setForm(EMPTY);
    setErrors({});
    onClose();
  };

  const submit = async () => {
    const found = validateStyle(form);
    setErrors(found);
    if (Object.keys(found).length) return;
    setBusy(true);
    try {
      const ok = style
        ? await invokeCommand<boolean>(IpcCommand.UPDATE_TEXT_STYLE, { id: style.id, name: form.name, prompt: form.prompt, color: form.color })
        : await invokeCommand<boolean>(IpcCommand.CREATE_TEXT_STYLE, { name: form.name, prompt: form.prompt, color: form.color });
      if (ok !== true) throw new Error("the style command answered false");
      close();
    } catch (error) {
      console.error("[STYLES] Failed to save a text style:", error);
      notifyError(style ? "Your style couldn't be updated. Please try again later." : "Your style couldn't be created. Please try again later.");
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal opened={opened} onClose={close} title={style ? "Edit text style" : "Create your custom style"} size="lg" centered>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Stack>
          <div>
            <Title order={5}>Describe your text style</Title>
            <Text size="sm" c="dimmed">
              This will be used by AI to style the dictated text.
            </Text>
          </div>
          <Textarea
            aria-label="Style description"
            autosize
            minRows={4}
            placeholder={'"USE ALL CAPS!" or "Only reply with Emojis."'}
            value={form.prompt}
            error={errors.prompt}
            onChange={(e) => change("prompt", e.currentTarget.value)}
          />
          <TextInput label="Give it a name" placeholder={'"ALL CAPS" or "Emojis"'} value={form.name} error={errors.name} onChange={(e) => change("name", e.currentTarget.value)} />
          <ColorInput label="Give it a color" format="hex" value={form.color} error={errors.color} onChange={(value) => change("color", value)} />
          <Group justify="space-between" wrap="nowrap">
            <Text size="sm">
              <b>Custom styles are stored on this device</b> and are not available on other devices.
            </Text>
            <Button type="submit" loading={busy} style={{ flexShrink: 0 }}>
              {style ? "Save" : "Create"}
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
