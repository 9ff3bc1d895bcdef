// Clearing the dictionary's terms, or all of it.
import { Button, Divider, Group, Stack, Text } from "@mantine/core";
import { IconEraser, IconTrashX } from "@tabler/icons-react";
import type { ReactNode } from "react";
import { ConfirmPopover } from "../../components/ConfirmPopover";
import { notifyError, notifySuccess } from "../../components/notifications";
import { emptyContext } from "../../services/settings/context";
import { useSaveSetting } from "./useSaveSetting";

function ClearRow({ icon, label, title, description, onConfirm }: { icon: ReactNode; label: string; title: string; description: string; onConfirm: () => Promise<void> }) {
  return (
    <Group justify="space-between" wrap="nowrap">
      <Group gap="sm" wrap="nowrap">
        {icon}
        <Text size="sm">{label}</Text>
      </Group>
      <ConfirmPopover title={title} description={description} onConfirm={onConfirm}>
        <Button color="red" size="compact-sm">
          Clear
        </Button>
      </ConfirmPopover>
    </Group>
  );
}

/** `onCleared` runs after the whole dictionary was cleared (the page empties its text field). */
export function DictionaryDangerZone({ onCleared }: { onCleared: () => void }) {
  const { settings, save } = useSaveSetting();

  // Success is told only after the save worked; a failure keeps the confirmation open.
  const clearTerms = async () => {
    if (!(await save({ context: { ...settings.context, terms: [] } }))) {
      notifyError("Could not clear the terms. Please try again.");
      throw new Error("clearing the terms failed");
    }
    notifySuccess("Cleared all saved terms.");
  };
  const clearAll = async () => {
    if (!(await save({ context: emptyContext() }))) {
      notifyError("Could not clear the dictionary. Please try again.");
      throw new Error("clearing the dictionary failed");
    }
    onCleared();
    notifySuccess("Cleared entire dictionary.");
  };

  return (
    <Stack gap="sm">
      <ClearRow icon={<IconEraser size={18} />} label="Clear all terms" title="Are you sure you want to clear all terms?" description="This action cannot be undone." onConfirm={clearTerms} />
      <Divider />
      <ClearRow
        icon={<IconTrashX size={18} />}
        label="Clear all dictionary"
        title="Are you sure you want to clear the entire dictionary?"
        description="This will remove all terms, context text, and general entries. This action cannot be undone."
        onConfirm={clearAll}
      />
    </Stack>
  );
}
