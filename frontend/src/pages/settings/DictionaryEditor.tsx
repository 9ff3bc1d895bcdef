// The dictionary: free-text context and terms, within the context limit.
import { Button, Group, Stack, Text, TextInput, Textarea } from "@mantine/core";
import { useState } from "react";
import { SearchField } from "../../components/SearchField";
import { TermChip } from "../../components/TermChip";
import { notifyError } from "../../components/notifications";
import { useAnalytics } from "../../hooks/useAnalytics";
import { DEFAULT_CONTEXT_TERM } from "../../services/settings/context";
import { addTermsWithinLimit, splitTerms } from "../../services/settings/dictionaryEdits";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { ContextLimitBanner } from "./ContextLimitBanner";
import type { Dictionary } from "./useDictionary";

export const LIMIT_NOTICE = "Context limit reached. Remove some terms or context before adding more.";
const SEARCH_FROM = 10;

export function DictionaryEditor({ dictionary }: { dictionary: Dictionary }) {
  const { context, text, changeText, length, atLimit, isLoaded, save } = dictionary;
  const { capture } = useAnalytics();
  const [field, setField] = useState("");
  const [query, setQuery] = useState("");

  const add = async () => {
    if (!field.trim() || atLimit) return;
    const { terms, refused } = addTermsWithinLimit(context, text, splitTerms(field));
    if (refused > 0) notifyError(LIMIT_NOTICE);
    const typed = field;
    setField("");
    if (terms.length === context.terms.length && terms.every((t, i) => t === context.terms[i])) return;
    if (await save({ context: { ...context, terms } })) capture(AnalyticsEvent.DICTIONARY_TERM_ADD, { term: typed, termsLength: terms.length });
    else notifyError("Could not save the terms. Please try again.");
  };

  const remove = async (term: string) => {
    if (!(await save({ context: { ...context, terms: context.terms.filter((t) => t !== term) } }))) notifyError("Could not save the terms. Please try again.");
  };

  // The search shows only with more than ten terms; when it hides (a removal, a clear) its query
  // no longer applies, so no chip stays hidden behind a field the user cannot see.
  const searchShown = context.terms.length > SEARCH_FROM;
  if (!searchShown && query) setQuery("");
  const q = searchShown ? query.trim().toLowerCase() : "";
  const shownTerms = q ? context.terms.filter((t) => t.toLowerCase().includes(q)) : context.terms;
  const productShown = !q || DEFAULT_CONTEXT_TERM.toLowerCase().includes(q);

  return (
    <Stack gap="md">
      <ContextLimitBanner length={length} atLimit={atLimit} />
      <Stack gap={4}>
        <Text fw={600}>Context</Text>
        <Text size="sm" c="dimmed">
          Add context to help the system better understand your dictation, recognize important terms, and improve voice typing and transcription accuracy.
        </Text>
        <Textarea
          aria-label="Context"
          autosize
          minRows={4}
          disabled={!isLoaded}
          placeholder="I’m a doctor at St John’s Hospital discussing patient care and treatment plans with colleagues."
          value={text}
          onChange={(e) => changeText(e.currentTarget.value)}
        />
      </Stack>
      <Stack gap={4}>
        <Text fw={600}>Terms{context.terms.length ? ` (${context.terms.length})` : ""}</Text>
        <Text size="sm" c="dimmed">
          Add specific words or phrases you expect to say that may be uncommon, technical, or easy to mishear. This helps ensure they are voice typed and transcribed correctly. Use "," as a
          delimiter to insert multiple terms at once.
        </Text>
        <Group wrap="nowrap" gap="xs">
          <TextInput
            style={{ flex: 1 }}
            aria-label="New terms"
            placeholder="E.g. Amoxicillin Clavulanate, HbA1c, Stethoscope, Metformin"
            disabled={atLimit || !isLoaded}
            value={field}
            onChange={(e) => setField(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void add();
            }}
          />
          <Button disabled={atLimit || !isLoaded || !field.trim()} onClick={() => void add()}>
            Add
          </Button>
        </Group>
        {searchShown && <SearchField value={query} onChange={setQuery} placeholder="Search terms" />}
        <Group gap={6} mt={4}>
          {productShown && <TermChip term={DEFAULT_CONTEXT_TERM} />}
          {shownTerms.map((t) => (
            <TermChip key={t} term={t} onRemove={(term) => void remove(term)} />
          ))}
        </Group>
        {q && !productShown && shownTerms.length === 0 && (
          <Text size="sm" c="dimmed">
            No terms match "{query.trim()}".
          </Text>
        )}
      </Stack>
    </Stack>
  );
}
