// The languages the user speaks (`languageHints`): chips, and a searchable chooser.
import { Button, Chip, Group, Modal, Paper, Stack, Text, Title } from "@mantine/core";
import { IconPlus } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";
import { useAnalytics } from "../hooks/useAnalytics";
import { useDesktopSettings } from "../hooks/useDesktopSettings";
import { LANGUAGES } from "../services/settings/languages";
import { AnalyticsEvent } from "../services/telemetry/analytics";
import { SearchField } from "./SearchField";
import { notifyError } from "./notifications";

interface Props {
  onChange?: (hints: string[]) => void;
  onCountChange?: (count: number) => void;
}

export function LanguageHintsPicker({ onChange, onCountChange }: Props) {
  const { settings, isLoaded, organizationId, save } = useDesktopSettings();
  const { capture } = useAnalytics();
  const [opened, setOpened] = useState(false);
  const [query, setQuery] = useState("");
  const hints = settings.languageHints;

  // The count is reported once the organization's languages are read (again after a switch).
  const counted = useRef<string | null>(null);
  useEffect(() => {
    if (!isLoaded || counted.current === organizationId) return;
    counted.current = organizationId;
    onCountChange?.(hints.length);
  }, [isLoaded, organizationId, hints.length, onCountChange]);

  const toggle = async (code: string) => {
    const added = !hints.includes(code);
    const next = added ? [...hints, code] : hints.filter((c) => c !== code);
    onChange?.(next);
    onCountChange?.(next.length);
    if (!(await save({ languageHints: next }))) {
      notifyError("Could not save the languages. Please try again.");
      onChange?.(hints);
      onCountChange?.(hints.length);
      return;
    }
    if (added) capture(AnalyticsEvent.LANGUAGE_SELECT, { language: code });
  };

  const close = () => {
    setOpened(false);
    setQuery("");
  };
  const q = query.trim().toLowerCase();
  const matches = LANGUAGES.filter((l) => l.code.toLowerCase().includes(q) || l.name.toLowerCase().includes(q));
  const chosen = LANGUAGES.filter((l) => hints.includes(l.code));

  return (
    <Paper radius="md" p="sm" bg="#F2F3F7">
      <Group gap="xs">
        {chosen.map((l) => (
          <Chip key={l.code} checked onChange={() => void toggle(l.code)}>
            {l.name}
          </Chip>
        ))}
        <Button variant="default" size="compact-sm" radius="xl" leftSection={<IconPlus size={12} />} style={{ borderStyle: "dashed" }} onClick={() => setOpened(true)}>
          Add
        </Button>
      </Group>
      <Modal opened={opened} onClose={close} withCloseButton={false} centered overlayProps={{ backgroundOpacity: 0.2, blur: 3 }}>
        <Stack>
          <Title order={4} ta="center">
            Select languages
          </Title>
          <SearchField value={query} onChange={setQuery} placeholder="Search languages" debounceMs={0} />
          {matches.length ? (
            <Group gap="xs">
              {matches.map((l) => (
                <Chip key={l.code} checked={hints.includes(l.code)} onChange={() => void toggle(l.code)}>
                  {l.name}
                </Chip>
              ))}
            </Group>
          ) : (
            <Text c="dimmed" ta="center" size="sm">
              No languages found
            </Text>
          )}
        </Stack>
      </Modal>
    </Paper>
  );
}
