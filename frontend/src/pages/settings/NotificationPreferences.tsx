// The account's e-mail preferences, kept on the back end.
import { Stack, Switch } from "@mantine/core";
import { IconBell, IconSpeakerphone } from "@tabler/icons-react";
import { useGetNotificationPreferencesQuery, useUpdateNotificationPreferencesMutation } from "../../services/api/globalApi";
import { SettingRow } from "./SettingRow";

export function NotificationPreferences() {
  const { data, isLoading } = useGetNotificationPreferencesQuery();
  const [update] = useUpdateNotificationPreferencesMutation();
  const disabled = isLoading || !data;
  return (
    <Stack gap="xs">
      <SettingRow icon={<IconBell size={20} />} label="Activity" help="Notifications about your account activity and usage.">
        <Switch aria-label="Activity" disabled={disabled} checked={data?.activity ?? false} onChange={(e) => void update({ activity: e.currentTarget.checked })} />
      </SettingRow>
      <SettingRow icon={<IconSpeakerphone size={20} />} label="Marketing" help="Product updates, tips, and promotional emails.">
        <Switch aria-label="Marketing" disabled={disabled} checked={data?.marketing ?? false} onChange={(e) => void update({ marketing: e.currentTarget.checked })} />
      </SettingRow>
    </Stack>
  );
}
