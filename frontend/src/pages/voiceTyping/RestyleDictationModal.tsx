// Formats a kept dictation again in another style; the result is stored as a new dictation.
import { Button, ColorSwatch, Group, Modal, Select, Stack, Text } from "@mantine/core";
import { useState } from "react";
import { notifySuccess } from "../../components/notifications";
import { useTextStyles } from "../../hooks/useTextStyles";
import { pageRestyleDependencies } from "../../services/dictation/pageDependencies";
import { restyleDictation } from "../../services/dictation/restyleDictation";
import { palette } from "../../utils/palette";
import type { LocalDictationRecord } from "./historyGrouping";

interface Props {
  record: LocalDictationRecord | null;
  opened: boolean;
  onClose: () => void;
}

export function RestyleDictationModal({ record, opened, onClose }: Props) {
  const { styles } = useTextStyles();
  const [style, setStyle] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (!record) return null;

  const options = styles.filter((s) => s.id !== "none").map((s) => ({ value: s.id, label: s.name }));
  const close = () => {
    setStyle(null);
    setError(null);
    onClose();
  };
  const submit = async () => {
    if (!style || !style.trim()) {
      setError("Style is required");
      return;
    }
    setBusy(true);
    const saved = await restyleDictation(pageRestyleDependencies(), {
      text: record.originalText || record.text,
      styleId: style,
      durationMs: record.durationMs,
      languages: record.languages.split(",").filter(Boolean),
      targetApp: record.targetApp,
    });
    setBusy(false);
    if (!saved) return;
    notifySuccess("Successfully restyled the dictation.");
    close();
  };

  return (
    <Modal opened={opened} onClose={close} title="Restyle dictation" centered>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Stack>
          <Select
            label="Select the style"
            placeholder="Pick value"
            nothingFoundMessage="No styles found"
            searchable
            data={options}
            value={style}
            disabled={busy}
            error={error}
            onChange={(value) => {
              setStyle(value);
              setError(null);
            }}
            renderOption={({ option }) => {
              const s = styles.find((x) => x.id === option.value);
              return (
                <Group gap="xs" wrap="nowrap">
                  <ColorSwatch color={s?.color || palette.neutral.grey} size={10} />
                  <Text size="sm">{option.label}</Text>
                  {s?.isCustom && (
                    <Text size="xs" c="dimmed">
                      Custom
                    </Text>
                  )}
                </Group>
              );
            }}
          />
          <Button type="submit" loading={busy} disabled={busy}>
            Save
          </Button>
        </Stack>
      </form>
    </Modal>
  );
}
