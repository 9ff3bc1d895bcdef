// A new server-side transcription of the kept recording, with languages, context and terms.
import { Button, Chip, Group, Modal, Pill, Stack, Text, Textarea, TextInput } from "@mantine/core";
import { IconPlus, IconRefresh } from "@tabler/icons-react";
import { useEffect, useState } from "react";
import { loadDesktopAppSettings } from "../../services/settings/desktopAppSettings";
import { LANGUAGES } from "../../services/settings/languages";
import { newTerms } from "./detailEdits";

export interface RetryChoices {
  languages: string[];
  context: { text: string; terms: string[] };
}

interface Props {
  opened: boolean;
  onClose: () => void;
  /** Uploads the recording again and starts the transcription; rejects with the failure. */
  onRetry: (choices: RetryChoices) => Promise<void>;
}

export function RetryTranscriptionDialog({ opened, onClose, onRetry }: Props) {
  const [languages, setLanguages] = useState<string[]>([]);
  const [text, setText] = useState("");
  const [terms, setTerms] = useState<string[]>([]);
  const [termInput, setTermInput] = useState("");
  const [picker, setPicker] = useState(false);
  const [search, setSearch] = useState("");
  const [running, setRunning] = useState(false);

  useEffect(() => {
    if (!opened) return;
    let current = true;
    loadDesktopAppSettings().then(
      (settings) => {
        if (!current) return;
        setLanguages(settings?.languageHints ?? []);
        setText(settings?.context?.text ?? "");
        setTerms(settings?.context?.terms ?? []);
      },
      (error) => console.error("[Retry] Could not read the settings:", error),
    );
    return () => {
      current = false;
    };
  }, [opened]);

  const toggle = (code: string) => setLanguages((l) => (l.includes(code) ? l.filter((c) => c !== code) : [...l, code]));
  const addTerms = () => {
    if (!termInput.trim()) return;
    setTerms((t) => [...t, ...newTerms(termInput, t)]);
    setTermInput("");
  };
  const matching = LANGUAGES.filter((l) => `${l.code} ${l.name}`.toLowerCase().includes(search.toLowerCase()));
  const retry = async () => {
    setRunning(true);
    try {
      await onRetry({ languages: LANGUAGES.map((l) => l.code).filter((c) => languages.includes(c)), context: { text, terms } });
    } finally {
      setRunning(false);
    }
  };

  return (
    <Modal opened={opened} onClose={onClose} title="Retry transcription" size="lg" closeOnClickOutside={false}>
      <Stack>
        <Stack gap={6}>
          <Text fw={600} size="sm">
            Languages
          </Text>
          <Text size="xs" c="dimmed">
            Select the languages spoken in the recording to improve transcription accuracy.
          </Text>
          <Group gap={6}>
            {LANGUAGES.filter((l) => languages.includes(l.code)).map((l) => (
              <Chip key={l.code} checked size="xs" onChange={() => toggle(l.code)}>
                {l.name}
              </Chip>
            ))}
            <Button size="compact-xs" variant="light" leftSection={<IconPlus size={14} />} onClick={() => setPicker(true)}>
              Add
            </Button>
          </Group>
        </Stack>
        <Stack gap={6}>
          <Text fw={600} size="sm">
            Context
          </Text>
          <Text size="xs" c="dimmed">
            Add context to help the system better understand and improve transcription accuracy.
          </Text>
          <Textarea autosize minRows={3} value={text} onChange={(e) => setText(e.currentTarget.value)} placeholder="I'm a doctor at St John's Hospital discussing patient care and treatment plans with colleagues." />
        </Stack>
        <Stack gap={6}>
          <Text fw={600} size="sm">
            Terms
          </Text>
          <Text size="xs" c="dimmed">
            Add specific words or phrases that may be uncommon, technical, or easy to mishear. Use "," as a delimiter to insert multiple terms at once.
          </Text>
          <Group gap={6} wrap="nowrap">
            <TextInput
              style={{ flex: 1 }}
              aria-label="Terms"
              placeholder="E.g. Amoxicillin Clavulanate, HbA1c"
              value={termInput}
              onChange={(e) => setTermInput(e.currentTarget.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") addTerms();
              }}
            />
            <Button variant="light" disabled={!termInput.trim()} onClick={addTerms}>
              Add
            </Button>
          </Group>
          <Group gap={6}>
            {terms.map((term) => (
              <Pill key={term} withRemoveButton onRemove={() => setTerms((t) => t.filter((x) => x !== term))}>
                {term}
              </Pill>
            ))}
          </Group>
        </Stack>
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button leftSection={<IconRefresh size={16} />} loading={running} onClick={() => void retry()}>
            Retry transcription
          </Button>
        </Group>
      </Stack>
      <Modal
        opened={picker}
        onClose={() => {
          setPicker(false);
          setSearch("");
        }}
        title="Select languages"
      >
        <Stack>
          <TextInput placeholder="Search languages" aria-label="Search languages" value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
          {matching.length === 0 ? (
            <Text size="sm" c="dimmed">
              No languages found
            </Text>
          ) : (
            <Group gap={6}>
              {matching.map((l) => (
                <Chip key={l.code} size="xs" checked={languages.includes(l.code)} onChange={() => toggle(l.code)}>
                  {l.name}
                </Chip>
              ))}
            </Group>
          )}
        </Stack>
      </Modal>
    </Modal>
  );
}
