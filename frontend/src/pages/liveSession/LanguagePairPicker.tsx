// Source and target language of the Translate page's next session.
import { Group, Text } from "@mantine/core";
import { IconArrowRight, IconArrowsLeftRight } from "@tabler/icons-react";
import { SearchableSelect } from "../../components/SearchableSelect";
import { useRecording } from "../../services/recording/RecordingContext";
import { chooseLanguage, shownPair, sourceOptions, targetOptions, type LanguageOption } from "./languagePair";

// The chosen language without its code.
const renderChosen = (option: LanguageOption) => (
  <Text span size="xs" c="primary">
    {option.label.replace(/ \([^)]*\)$/, "")}
  </Text>
);

const SEARCH = { searchable: true, searchPlaceholder: "Search languages...", emptyMessage: "No languages found", variant: "outline", renderSelected: renderChosen } as const;

export function LanguagePairPicker() {
  const { translationConfig, setTranslationConfig, recorderState, isUploading } = useRecording();
  const disabled = recorderState !== "stopped" || isUploading;
  const { source, target } = shownPair(translationConfig);
  return (
    <Group gap="xs" wrap="nowrap">
      <SearchableSelect
        {...SEARCH}
        aria-label="Source"
        placeholder="Source"
        value={source}
        options={sourceOptions(translationConfig)}
        disabled={disabled}
        onChange={(value) => setTranslationConfig(chooseLanguage(translationConfig, { side: "source", value }))}
      />
      {translationConfig.type === "one_way" ? <IconArrowRight size={16} aria-label="one way" /> : <IconArrowsLeftRight size={16} aria-label="both ways" />}
      <SearchableSelect
        {...SEARCH}
        aria-label="Target"
        placeholder="Target"
        value={target}
        options={targetOptions(translationConfig)}
        disabled={disabled}
        onChange={(value) => setTranslationConfig(chooseLanguage(translationConfig, { side: "target", value }))}
      />
    </Group>
  );
}
