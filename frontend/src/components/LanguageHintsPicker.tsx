// The languages the user speaks (`languageHints`): chips, and a searchable chooser.
import { Chip, Group, Modal, Paper, Stack, Text, Title } from "@mantine/core";
import { IconPlus } from "@tabler/icons-react";
import { useEffect, useState } from "react";
import { useAppSelector } from "../app/hooks";
import { useAnalytics } from "../hooks/useAnalytics";
import { loadDesktopAppSettings, saveDesktopAppSettings } from "../services/settings/desktopAppSettings";
import { LANGUAGES } from "../services/settings/languages";
import { AnalyticsEvent } from "../services/telemetry/analytics";
import { SearchField } from "./SearchField";

interface Props {
  onChange?: (hints: string[]) => void;
  onCountChange?: (count: number) => void;
}

export function LanguageHintsPicker({ onChange, onCountChange }: Props) {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { capture } = useAnalytics();
  const [hints, setHints] = useState<string[]>([]);
  const [opened, setOpened] = useState(false);
  const [query, setQuery] = useState("");

  useEffect(() => {
    let live = true;
    void loadDesktopAppSettings().then((settings) => {
      if (!live) return;
      const loaded = settings?.languageHints ?? [];
      setHints(loaded);
      onCountChange?.(loaded.length);
    });
    return () => {
      live = false;
    };
    // Read again only when the organization changes.
  }, [organizationId]);

  const toggle = (code: string) => {
    const added = !hints.includes(code);
    const next = added ? [...hints, code] : hints.filter((c) => c !== code);
    setHints(next);
    void saveDesktopAppSettings({ languageHints: next });
    if (added) capture(AnalyticsEvent.LANGUAGE_SELECT, { language: code });
    onChange?.(next);
    onCountChange?.(next.length);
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
          <Chip key={l.code} checked onChange={() => toggle(l.code)}>
            {l.name}
          </Chip>
        ))}
        <Chip checked={false} icon={<IconPlus size={12} />} styles={{ label: { borderStyle: "dashed" } }} onChange={() => setOpened(true)}>
          Add
        </Chip>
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
                <Chip key={l.code} checked={hints.includes(l.code)} onChange={() => toggle(l.code)}>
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
