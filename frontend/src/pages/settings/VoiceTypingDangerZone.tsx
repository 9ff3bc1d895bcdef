// Deleting every local dictation of the organization, or every custom style of this computer.
import { Button, Divider, Group, Stack, Text } from "@mantine/core";
import { IconMessageOff, IconPalette } from "@tabler/icons-react";
import type { ReactNode } from "react";
import { useAppSelector } from "../../app/hooks";
import { ConfirmPopover } from "../../components/ConfirmPopover";
import { notifyError, notifySuccess } from "../../components/notifications";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { resetDeletedTextStyle } from "../../services/settings/styleFallback";
import { useOrganizationsOnThisComputer } from "./useOrganizationsOnThisComputer";

function DangerRow({ icon, label, title, onConfirm }: { icon: ReactNode; label: string; title: string; onConfirm: () => Promise<void> }) {
  return (
    <Group justify="space-between" wrap="nowrap">
      <Group gap="sm" wrap="nowrap">
        {icon}
        <Text size="sm">{label}</Text>
      </Group>
      <ConfirmPopover title={title} description="This action cannot be undone." onConfirm={onConfirm}>
        <Button color="red" size="compact-sm">
          Delete
        </Button>
      </ConfirmPopover>
    </Group>
  );
}

// A failed action throws so the confirmation stays open.
class ActionFailed extends Error {}

export function VoiceTypingDangerZone() {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const organizations = useOrganizationsOnThisComputer();

  const deleteDictations = async () => {
    if (!organizationId) {
      notifyError("No organization is selected. Could not delete dictations.");
      throw new ActionFailed("no organization");
    }
    const deleted = await invokeCommand<boolean>(IpcCommand.DELETE_ALL_TRANSCRIPTIONS, { organizationId }).catch((error: unknown) => {
      console.error("Failed to delete all dictations:", error);
      return false;
    });
    if (deleted !== true) {
      notifyError("Could not delete all dictations. Please try again later.");
      throw new ActionFailed("delete_all_transcriptions");
    }
    notifySuccess("Deleted all dictations.");
  };

  const deleteStyles = async () => {
    const deleted = await invokeCommand<boolean, typeof IpcCommand.DELETE_ALL_TEXT_STYLES>(IpcCommand.DELETE_ALL_TEXT_STYLES).catch((error: unknown) => {
      console.error("Failed to delete all custom styles:", error);
      return false;
    });
    if (deleted !== true) {
      notifyError("Could not delete all custom styles. Please try again later.");
      throw new ActionFailed("delete_all_text_styles");
    }
    notifySuccess("Deleted all custom styles.");
    await resetDeletedTextStyle(organizations, () => true, organizationId);
  };

  return (
    <Stack gap="sm">
      <DangerRow icon={<IconMessageOff size={18} />} label="Delete all dictations" title="Are you sure you want to delete all dictations?" onConfirm={deleteDictations} />
      <Divider />
      <DangerRow icon={<IconPalette size={18} />} label="Delete all custom styles" title="Are you sure you want to delete all custom styles?" onConfirm={deleteStyles} />
    </Stack>
  );
}
