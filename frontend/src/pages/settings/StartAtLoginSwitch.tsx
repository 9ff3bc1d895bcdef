// "Launch at Login": shows `autoStart`, and on a change that was saved brings the login item along.
import { Switch } from "@mantine/core";
import { IconPower } from "@tabler/icons-react";
import { setAutostart } from "../../services/settings/autostart";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

export function StartAtLoginSwitch() {
  const { settings, saveSetting } = useSaveSetting();
  const toggle = async (enabled: boolean) => {
    if (await saveSetting({ autoStart: enabled })) await setAutostart(enabled);
  };
  return (
    <SettingRow icon={<IconPower size={20} />} label="Launch at Login" help="Automatically start Quorel when you log in">
      <Switch aria-label="Launch at Login" checked={settings.autoStart} onChange={(e) => void toggle(e.currentTarget.checked)} />
    </SettingRow>
  );
}
