// Offered when the previous run ended during an upload (or before its record was saved): resume
// it from where it stopped or discard the recording. When the recording's file is gone from this
// computer it can only be discarded. It cannot be dismissed otherwise.
import { Button, Group, Modal, Text } from "@mantine/core";
import { ConfirmPopover } from "../ConfirmPopover";

export const FILE_MISSING_TEXT = "The recording of this upload is no longer on this computer, so it cannot be resumed. Discard it to go on.";

export function PendingUploadDialog({ opened, fileMissing = false, onResume, onDiscard }: { opened: boolean; fileMissing?: boolean; onResume: () => unknown; onDiscard: () => unknown }) {
  return (
    <Modal opened={opened} onClose={() => undefined} withCloseButton={false} closeOnClickOutside={false} closeOnEscape={false} title="Upload paused" centered size="sm" trapFocus>
      <Text size="sm" mb="lg">
        {fileMissing ? FILE_MISSING_TEXT : "An upload was interrupted. Would you like to resume it?"}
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
          <Button variant="default" data-autofocus={fileMissing || undefined}>
            Discard
          </Button>
        </ConfirmPopover>
        {!fileMissing && (
          <Button data-autofocus onClick={() => void onResume()}>
            Resume upload
          </Button>
        )}
      </Group>
    </Modal>
  );
}
