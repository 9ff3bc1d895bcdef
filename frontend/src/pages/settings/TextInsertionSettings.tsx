// How dictated text reaches the other application, and whether the clipboard is put back.
import { Select, Stack, Switch } from "@mantine/core";
import { IconClipboard, IconKeyboard } from "@tabler/icons-react";
import { useIsMacOS } from "../../utils/platformName";
import type { TextInsertionMethod } from "../../services/settings/desktopAppSettings";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

export function TextInsertionSettings() {
  const { settings, isLoaded, saveSetting } = useSaveSetting();
  const modifier = useIsMacOS() ? "Cmd" : "Ctrl";
  return (
    <Stack gap="xs">
      <SettingRow
        icon={<IconKeyboard size={20} />}
        label="Text insertion method"
        help="Some apps block clipboard pasting. If your text isn't appearing, change this to insert text character by character."
      >
        <Select
          aria-label="Text insertion method"
          w={260}
          disabled={!isLoaded}
          // Picking the shown method again keeps it: there is no "no method".
          allowDeselect={false}
          data={[
            { value: "clipboard", label: `Clipboard paste (${modifier} + v)` },
            { value: "by_character", label: "Character by character" },
          ]}
          value={settings.textInsertionMethod}
          onChange={(value) => {
            if (value && value !== settings.textInsertionMethod) void saveSetting({ textInsertionMethod: value as TextInsertionMethod });
          }}
        />
      </SettingRow>
      <SettingRow
        icon={<IconClipboard size={20} />}
        label="Restore clipboard after text insertion"
        help="Disable this if some apps are pasting your previous clipboard content instead of the new text."
      >
        <Switch
          aria-label="Restore clipboard after text insertion"
          disabled={!isLoaded}
          checked={settings.restoreClipboard}
          onChange={(e) => void saveSetting({ restoreClipboard: e.currentTarget.checked })}
        />
      </SettingRow>
    </Stack>
  );
}
