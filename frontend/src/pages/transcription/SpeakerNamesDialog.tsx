// Names for the speakers of a transcript; an empty name means the default label.
import { Button, Group, Modal, Stack, Text, TextInput } from "@mantine/core";
import { IconUsers } from "@tabler/icons-react";
import { useState } from "react";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { sortedSpeakerKeys, speakerNamesFrom } from "./detailEdits";

interface Props {
  opened: boolean;
  onClose: () => void;
  speakerNames: Record<string, string | null>;
  /** Sends the names; the page patches its record first and refetches after. */
  onSave: (names: Record<string, string | null>) => Promise<void>;
}

export function SpeakerNamesDialog({ opened, onClose, speakerNames, onSave }: Props) {
  const [inputs, setInputs] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  useResetOnOpen(opened, () => setInputs(Object.fromEntries(Object.entries(speakerNames).map(([k, v]) => [k, v ?? ""]))));

  const save = async () => {
    setSaving(true);
    try {
      await onSave(speakerNamesFrom(inputs));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal opened={opened} onClose={onClose} title={<Group gap={6}><IconUsers size={18} />Speaker Names</Group>}>
      <Stack>
        <Text size="sm">Edit the names for each speaker in this transcription. Leave empty to use the default speaker labels.</Text>
        {sortedSpeakerKeys(speakerNames).map((key) => {
          const digits = key.replace(/\D/g, "");
          return (
            <Group key={key} wrap="nowrap">
              <Text size="sm" c="dimmed" w={70}>
                Speaker {digits}
              </Text>
              <TextInput
                style={{ flex: 1 }}
                aria-label={`Speaker ${digits}`}
                placeholder={`Enter name for Speaker ${digits}`}
                value={inputs[key] ?? ""}
                onChange={(e) => {
                  const value = e.currentTarget.value;
                  setInputs((s) => ({ ...s, [key]: value }));
                }}
              />
            </Group>
          );
        })}
        <Group justify="flex-end">
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button loading={saving} onClick={() => void save()}>
            Save Changes
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
