// "Launch at Login": shows `autoStart`, and on a change that was saved brings the login item along.
import { Switch } from "@mantine/core";
import { IconPower } from "@tabler/icons-react";
import { useRef } from "react";
import { setAutostart } from "../../services/settings/autostart";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

export function StartAtLoginSwitch() {
  const { settings, saveSetting } = useSaveSetting();
  // The switch shows each change at once, but the login item follows the changes one after the
  // other, in the order they were made: a quick off and on again must end with it on, not with
  // whichever of the two calls happened to finish last.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const toggle = (enabled: boolean) => {
    const saved = saveSetting({ autoStart: enabled });
    queue.current = queue.current.then(async () => {
      if (await saved) await setAutostart(enabled);
    });
  };
  return (
    <SettingRow icon={<IconPower size={20} />} label="Launch at Login" help="Automatically start Quorel when you log in">
      <Switch aria-label="Launch at Login" checked={settings.autoStart} onChange={(e) => toggle(e.currentTarget.checked)} />
    </SettingRow>
  );
}
