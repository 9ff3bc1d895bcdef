// "Launch at Login": shows `autoStart`, and on a change that was saved brings the login item along.
import { Switch } from "@mantine/core";
import { IconPower } from "@tabler/icons-react";
import { useRef } from "react";
import { setAutostart } from "../../services/settings/autostart";
import { pushDesktopAppSettings } from "../../services/settings/desktopAppSettings";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

export function StartAtLoginSwitch() {
  const { settings, saveSetting } = useSaveSetting();
  // The switch shows each change at once, but the login item follows the changes one after the
  // other, in the order they were made: a quick off and on again must end with it on, not with
  // whichever of the two calls happened to finish last. The login item follows the local file;
  // the copy on the server is sent afterwards, so a slow server never holds the login item back.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const toggle = (enabled: boolean) => {
    const saved = saveSetting({ autoStart: enabled }, undefined, false);
    queue.current = queue.current.then(async () => {
      if (!(await saved)) return;
      await setAutostart(enabled);
      void pushDesktopAppSettings();
    });
  };
  return (
    <SettingRow icon={<IconPower size={20} />} label="Launch at Login" help="Automatically start Quorel when you log in">
      <Switch aria-label="Launch at Login" checked={settings.autoStart} onChange={(e) => toggle(e.currentTarget.checked)} />
    </SettingRow>
  );
}
