// Records a new dictation shortcut, or puts back this platform's default.
import { Box, Button, Group, Modal, Stack, Text } from "@mantine/core";
import { useState } from "react";
import { ShortcutRecorder } from "../../components/ShortcutRecorder";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { SHORTCUT_STORE_KEY, platformDefaultShortcut } from "../../services/settings/shortcut";
import { saveToUserStore } from "../../services/settings/stores";

export async function resetShortcut(): Promise<void> {
  const shortcut = await platformDefaultShortcut();
  await saveToUserStore(SHORTCUT_STORE_KEY, shortcut).catch((error: unknown) => console.error("Failed to save shortcut:", error));
  await invokeCommand(IpcCommand.UPDATE_SHORTCUT, { modifiers: shortcut.modifiers, key: shortcut.key }).catch((error: unknown) => console.error("Failed to update shortcut in backend:", error));
}

export function ChangeShortcutDialog({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  // A new recorder reads the stored shortcut again.
  const [generation, setGeneration] = useState(0);
  return (
    <Modal opened={opened} onClose={onClose} withCloseButton={false} centered overlayProps={{ backgroundOpacity: 0.1, blur: 2 }}>
      <Stack gap="md">
        <Text fw={700} ta="center">
          Change keyboard shortcuts
        </Text>
        <Group wrap="nowrap" gap="md" p="md" style={{ background: "#F2F3F7", borderRadius: 12 }}>
          <Box>
            <Text size="sm" fw={700}>
              Push to talk
            </Text>
            <Text size="sm" c="dimmed" style={{ whiteSpace: "nowrap" }}>
              Hold to say something short
            </Text>
          </Box>
          <Box style={{ flex: 1 }}>
            <ShortcutRecorder key={generation} />
          </Box>
        </Group>
        <Button fullWidth variant="light" onClick={() => void resetShortcut().then(() => setGeneration((g) => g + 1))}>
          Reset to default
        </Button>
        <Button fullWidth onClick={onClose}>
          Done
        </Button>
      </Stack>
    </Modal>
  );
}
