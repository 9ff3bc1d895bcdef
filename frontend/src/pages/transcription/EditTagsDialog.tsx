// Tags of one transcript: the organization's tags to pick from, new names typed in.
import { Button, Group, Modal, Stack, TagsInput, Text } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconSettings, IconTag } from "@tabler/icons-react";
import { useMemo, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useResetOnOpen } from "../../hooks/useDialogOpening";
import { useGetTagsQuery } from "../../services/api/globalApi";
import type { Tag } from "../../services/api/types";
import { addsTag } from "./detailEdits";

interface Props {
  opened: boolean;
  onClose: () => void;
  organizationId: string | null;
  currentTags: ReadonlyArray<Tag>;
  /** Saves the chosen names; the page re-reads the organization's tags before sending. */
  onSave: (names: string[]) => Promise<void>;
}

export function EditTagsDialog({ opened, onClose, organizationId, currentTags, onSave }: Props) {
  const navigate = useNavigate();
  const tagsQuery = useGetTagsQuery(organizationId && opened ? { organization_id: organizationId } : skipToken);
  const [selected, setSelected] = useState<string[]>([]);
  const [search, setSearch] = useState("");
  const [saving, setSaving] = useState(false);
  // The suggestion list closes after each pick, so that it never lies over Cancel and Save.
  const [listOpen, setListOpen] = useState(false);
  useResetOnOpen(opened, () => {
    setSelected(currentTags.map((t) => t.tag));
    setSearch("");
  });

  const names = useMemo(() => {
    const known = (tagsQuery.data?.tags ?? []).map((t) => t.tag);
    return [...known, ...selected.filter((s) => !known.includes(s))];
  }, [tagsQuery.data, selected]);

  // Names differing only in letter case are one tag.
  const change = (values: string[]) => {
    const next: string[] = [];
    for (const value of values) if (addsTag(value, next)) next.push(value.trim());
    setSelected(next);
  };
  const addTyped = () => {
    if (addsTag(search, selected)) setSelected([...selected, search.trim()]);
    setSearch("");
  };
  // Tab picks what is typed (an existing tag's own spelling when it names one) and keeps the
  // focus in the field, so the next typing goes on into it.
  const pickOnTab = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Tab" || event.shiftKey || !search.trim()) return;
    event.preventDefault();
    const typed = search.trim().toLowerCase();
    const known = names.find((name) => name.toLowerCase() === typed) ?? search.trim();
    if (addsTag(known, selected)) setSelected([...selected, known]);
    setSearch("");
    setListOpen(false);
  };

  const save = async () => {
    setSaving(true);
    try {
      await onSave(selected);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal opened={opened} onClose={onClose} closeOnClickOutside title={<Group gap={6}><IconTag size={18} />Edit Tags</Group>}>
      <Stack>
        <Text size="sm">
          Select tags to categorize this transcription. Type to search for existing tags or type a new tag name. Press Tab or click to select. Leave empty to remove all tags.
        </Text>
        <TagsInput
          label="Tags"
          clearable
          data={names}
          value={selected}
          onChange={(values) => {
            change(values);
            setListOpen(false);
          }}
          searchValue={search}
          onSearchChange={(value) => {
            setSearch(value);
            if (value) setListOpen(true);
          }}
          dropdownOpened={listOpen}
          onDropdownOpen={() => setListOpen(true)}
          onDropdownClose={() => setListOpen(false)}
          onKeyDown={pickOnTab}
          onBlur={() => {
            addTyped();
            setListOpen(false);
          }}
          disabled={tagsQuery.isLoading || saving}
          placeholder={tagsQuery.isLoading ? "Loading tags..." : "Type to search or create tags"}
        />
        <Group justify="space-between">
          <Button variant="subtle" leftSection={<IconSettings size={16} />} disabled={saving} onClick={() => navigate("/settings", { state: { tab: "recording" } })}>
            Settings
          </Button>
          <Group gap="xs">
            <Button variant="default" disabled={saving} onClick={onClose}>
              Cancel
            </Button>
            <Button loading={saving} onClick={() => void save()}>
              Save Changes
            </Button>
          </Group>
        </Group>
      </Stack>
    </Modal>
  );
}
