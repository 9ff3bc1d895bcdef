// How dictated text reaches the other application, and whether the clipboard is put back.
import { Select, Stack, Switch } from "@mantine/core";
import { IconClipboard, IconKeyboard } from "@tabler/icons-react";
import { useIsMacOS } from "../../utils/platformName";
import type { TextInsertionMethod } from "../../services/settings/desktopAppSettings";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

/**
 * The method to save for a pick in the select, or null to save nothing: picking the shown method
 * again (which the select reports as an empty choice, or as the same value) keeps it.
 */
export function pickedInsertionMethod(shown: TextInsertionMethod, picked: string | null): TextInsertionMethod | null {
  if (picked !== "clipboard" && picked !== "by_character") return null;
  return picked === shown ? null : picked;
}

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
            const method = pickedInsertionMethod(settings.textInsertionMethod, value);
            if (method) void saveSetting({ textInsertionMethod: method });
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
