// The organization's snippets: search, add, edit, delete; the list is written whole.
import { ActionIcon, Button, Group, Modal, Paper, Stack, Text, TextInput } from "@mantine/core";
import { IconPencil, IconPlus, IconSearch, IconTrash } from "@tabler/icons-react";
import { useState } from "react";
import { MAX_SNIPPETS, type Snippet } from "../../services/settings/snippets";
import { applySnippet, filterSnippets, type SnippetForm } from "../../services/settings/styleRules";
import { SnippetDialog } from "./SnippetDialog";
import { useSaveSetting } from "./useSaveSetting";

export function SnippetsEditor() {
  const { settings, saveSetting } = useSaveSetting();
  const snippets = settings.snippets;
  const [query, setQuery] = useState("");
  const [dialog, setDialog] = useState<{ snippet: Snippet | null; initialValue?: string } | null>(null);
  const [deleting, setDeleting] = useState<Snippet | null>(null);

  const shown = filterSnippets(snippets, query);
  const full = snippets.length >= MAX_SNIPPETS;

  const submit = (form: SnippetForm, editedId: string | null) => {
    if (!editedId && full) return;
    void saveSetting({ snippets: applySnippet(snippets, form, editedId, () => crypto.randomUUID()) });
    setDialog(null);
  };

  return (
    <Stack gap="sm">
      <Group wrap="nowrap">
        <TextInput
          style={{ flex: 1 }}
          placeholder="Search snippets"
          aria-label="Search snippets"
          leftSection={<IconSearch size={16} />}
          value={query}
          onChange={(e) => setQuery(e.currentTarget.value)}
        />
        <Button
          leftSection={<IconPlus size={16} />}
          disabled={full}
          onClick={() => {
            setQuery("");
            setDialog({ snippet: null });
          }}
        >
          Add Snippet
        </Button>
      </Group>
      {shown.length === 0 && (
        <Stack align="center" gap="xs" py="sm">
          <Text size="sm" c="dimmed">
            {query.trim() ? "No snippets match your search." : "No snippets yet. Add one to get started."}
          </Text>
          {query.trim() && !full && (
            <Button variant="light" onClick={() => setDialog({ snippet: null, initialValue: query })}>
              Create "{query}" snippet
            </Button>
          )}
        </Stack>
      )}
      {shown.map((s) => (
        <Paper key={s.id} withBorder radius="sm" p="sm" data-testid="snippet-row">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <Stack gap={2} style={{ minWidth: 0 }}>
              <Text fw={600} size="sm">
                {s.value}
              </Text>
              <Text size="xs" c="dimmed" style={{ whiteSpace: "pre-wrap" }}>
                {s.replacement}
              </Text>
            </Stack>
            <Group gap={4} wrap="nowrap">
              <ActionIcon variant="subtle" aria-label={`Edit ${s.value}`} onClick={() => setDialog({ snippet: s })}>
                <IconPencil size={16} />
              </ActionIcon>
              <ActionIcon variant="subtle" color="red" aria-label={`Delete ${s.value}`} onClick={() => setDeleting(s)}>
                <IconTrash size={16} />
              </ActionIcon>
            </Group>
          </Group>
        </Paper>
      ))}
      <Text size="xs" c="dimmed" ta="right">
        {snippets.length}/{MAX_SNIPPETS} snippets
      </Text>
      <SnippetDialog opened={dialog !== null} snippet={dialog?.snippet ?? null} initialValue={dialog?.initialValue} onClose={() => setDialog(null)} onSubmit={submit} />
      <Modal opened={deleting !== null} onClose={() => setDeleting(null)} title="Delete snippet" centered>
        <Stack>
          <Text size="sm">
            Are you sure you want to delete the snippet <b>{deleting?.value}</b>? This action cannot be undone.
          </Text>
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setDeleting(null)}>
              Cancel
            </Button>
            <Button
              color="red"
              onClick={() => {
                if (deleting) void saveSetting({ snippets: snippets.filter((s) => s.id !== deleting.id) });
                setDeleting(null);
              }}
            >
              Delete
            </Button>
          </Group>
        </Stack>
      </Modal>
    </Stack>
  );
}
