// The language dictations are translated into, or "None".
import { Select } from "@mantine/core";
import { LANGUAGES } from "../../services/settings/languages";
import { useSaveSetting } from "./useSaveSetting";

const OPTIONS = [{ value: "none", label: "None" }, ...LANGUAGES.map((l) => ({ value: l.code, label: l.name }))];

export function TranslationTargetSelect() {
  const { settings, isLoaded, saveSetting } = useSaveSetting();
  return (
    <Select
      label="Select target language"
      placeholder="Pick value"
      searchable
      nothingFoundMessage="No languages found"
      data={OPTIONS}
      disabled={!isLoaded}
      value={settings.dictationTargetLanguage ?? "none"}
      // Choosing the shown option again empties the choice, which changes nothing.
      onChange={(value) => {
        if (value === null) return;
        void saveSetting({ dictationTargetLanguage: value === "none" ? null : value });
      }}
    />
  );
}
