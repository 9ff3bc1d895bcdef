// Offered when the previous run ended during an upload (or before its record was saved): resume
// it from the start or discard the recording. It cannot be dismissed otherwise.
import { Button, Group, Modal, Text } from "@mantine/core";
import { ConfirmPopover } from "../ConfirmPopover";

export function PendingUploadDialog({ opened, onResume, onDiscard }: { opened: boolean; onResume: () => unknown; onDiscard: () => unknown }) {
  return (
    <Modal opened={opened} onClose={() => undefined} withCloseButton={false} closeOnClickOutside={false} closeOnEscape={false} title="Upload paused" centered size="sm" trapFocus>
      <Text size="sm" mb="lg">
        An upload was interrupted. Would you like to resume it?
      </Text>
      <Group justify="flex-end">
        <ConfirmPopover
          title="Discard upload?"
          description="This will permanently delete the recording. This cannot be undone."
          confirmText="Discard"
          cancelText="Go back"
          withinPortal={false}
          onConfirm={onDiscard}
        >
          <Button variant="default">Discard</Button>
        </ConfirmPopover>
        <Button data-autofocus onClick={() => void onResume()}>
          Resume upload
        </Button>
      </Group>
    </Modal>
  );
}
