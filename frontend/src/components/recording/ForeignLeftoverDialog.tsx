// A recording or upload left by another account on this computer is never recovered into the
// signed-in one: the user may only discard it.
import { Button, Group, Modal, Text } from "@mantine/core";
import type { ForeignLeftover } from "../../services/recording/LiveSessionController";
import { ConfirmPopover } from "../ConfirmPopover";

export function ForeignLeftoverDialog({ leftover, onDiscard, onLater }: { leftover: ForeignLeftover | null; onDiscard: () => unknown; onLater: () => unknown }) {
  const what = leftover?.kind === "session" ? "recording" : "upload";
  return (
    <Modal opened={leftover !== null} onClose={() => undefined} withCloseButton={false} closeOnClickOutside={false} closeOnEscape={false} title={`Unfinished ${what} of another account`} centered size="sm">
      <Text size="sm" mb="lg">
        {`An unfinished ${what} from another account was found on this computer. It cannot be continued while you are signed in. Sign in with that account to keep it, or discard it.`}
      </Text>
      <Group justify="flex-end">
        <Button variant="default" onClick={() => void onLater()}>
          Not now
        </Button>
        <ConfirmPopover title={`Discard ${what}?`} description="This will permanently delete the recording on this computer." confirmText="Discard" cancelText="Go back" withinPortal={false} onConfirm={onDiscard}>
          <Button color="red" variant="light">
            Discard
          </Button>
        </ConfirmPopover>
      </Group>
    </Modal>
  );
}
