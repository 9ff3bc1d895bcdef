// One analysis tab of a kept transcript: generate it, watch it stream in, read, copy or
// regenerate it.
import { Box, Button, Group, Loader, Paper, Select, Stack, Text, Textarea } from "@mantine/core";
import { IconAlertTriangle, IconCopy, IconSparkles } from "@tabler/icons-react";
import { useEffect, useMemo, useState } from "react";
import { useStore } from "react-redux";
import { useAppDispatch, useAppSelector } from "../../../app/hooks";
import { ActionPopover } from "../../../components/ActionPopover";
import { notifyError } from "../../../components/notifications";
import { recordTimeLabel } from "../../../components/transcriptions/transcriptionListing";
import { useDesktopSettings } from "../../../hooks/useDesktopSettings";
import { useOrganizationRole } from "../../../hooks/useOrganizationRole";
import { writeText } from "../../../platform/clipboard";
import { fetch as nativeFetch } from "../../../platform/http";
import { createCompletionsClient } from "../../../services/analysis/completionsClient";
import { generateAnalysis } from "../../../services/analysis/generateAnalysis";
import { directCallHeaders } from "../../../services/api/directCallHeaders";
import { reportUserActive } from "../../../services/telemetry/userActive";
import type { RootState } from "../../../state/store";
import { clearAnalysisState, type AnalysisResult } from "../../../state/transcriptionAnalysisStore";
import { palette } from "../../../utils/palette";
import { AnalysisMarkdown } from "./AnalysisMarkdown";
import { analysisType, outputLanguageOptions } from "./analysisTypes";
import { RegenerateAnalysisDialog } from "./RegenerateAnalysisDialog";

/** What the user typed and chose in a tab, kept by the page while it stays open. */
export interface AnalysisDraft {
  instruction: string;
  /** The output language chosen; undefined until the user picks one (the recording's then). */
  language?: string | null;
}

interface Props {
  draft: AnalysisDraft | undefined;
  onDraftChange: (draft: AnalysisDraft) => void;
  analysis: AnalysisResult | null | undefined;
  actionType: string;
  transcriptionId: string;
  onAnalysisComplete: () => Promise<unknown>;
  abortSignal: AbortSignal;
  recordingTargetLanguage?: string | null;
  recordingOriginalLanguage?: string | null;
}

export function TranscriptAnalysisPanel({ draft, onDraftChange, analysis, actionType, transcriptionId, onAnalysisComplete, abortSignal, recordingTargetLanguage, recordingOriginalLanguage }: Props) {
  const dispatch = useAppDispatch();
  const store = useStore<RootState>();
  const entry = useAppSelector((s) => s.transcriptionAnalysis[actionType]);
  const { isViewer } = useOrganizationRole();
  const [regenerating, setRegenerating] = useState(false);
  const instruction = draft?.instruction ?? "";
  const language = draft?.language !== undefined ? draft.language : (recordingTargetLanguage ?? null);
  const setInstruction = (next: string) => onDraftChange({ ...draft, instruction: next });
  const setLanguage = (next: string | null) => onDraftChange({ instruction, ...draft, language: next });
  const hints = useDesktopSettings().settings.languageHints;
  const type = analysisType(actionType);
  const Icon = type?.icon ?? IconSparkles;
  const label = type?.label ?? "Analysis";

  // The result just generated stays until the stored one (a new id) has arrived with the record.
  const generated = entry?.generatedResult ?? null;
  useEffect(() => {
    if (generated && analysis && analysis.id !== entry?.replacesStoredId) dispatch(clearAnalysisState({ actionType }));
  }, [generated, analysis, entry?.replacesStoredId, actionType, dispatch]);

  const languages = useMemo(() => outputLanguageOptions(recordingTargetLanguage, recordingOriginalLanguage, hints), [recordingTargetLanguage, recordingOriginalLanguage, hints]);

  const generate = (customInstruction?: string) =>
    generateAnalysis(
      { actionType, transcriptionId, instruction: customInstruction, targetLanguage: language, storedId: analysis?.id ?? null },
      {
        readEntry: (t) => store.getState().transcriptionAnalysis[t],
        organizationId: () => store.getState().user.selectedOrganizationId,
        dispatch,
        client: () => createCompletionsClient({ baseUrl: store.getState().region.regionBaseUrl, headers: directCallHeaders, fetch: nativeFetch }),
        signal: abortSignal,
        onAnalysisComplete,
        reportUserActive,
        notifyError,
      },
    );

  const languageSelect = (
    <Select
      aria-label="Output language"
      placeholder="Language"
      searchable
      nothingFoundMessage="No languages found"
      data={languages}
      value={language}
      onChange={setLanguage}
      w={200}
      comboboxProps={{ withinPortal: true }}
    />
  );

  if (entry && (entry.isGenerating || entry.error)) {
    const failed = Boolean(entry.error);
    return (
      <Stack gap="sm" data-testid="analysis-generating">
        <Group gap="xs">
          {failed ? <IconAlertTriangle size={20} color={palette.error[500]} /> : <Loader size="sm" />}
          <Text fz="lg" fw={600}>
            {failed ? entry.error : `Generating ${label.toLowerCase()}...`}
          </Text>
        </Group>
        <Paper radius={8} p="md" mih={200} withBorder style={{ background: failed ? palette.error[50] : "var(--mantine-color-gray-0)", borderColor: failed ? palette.error[500] : undefined }}>
          <AnalysisMarkdown text={entry.streamingText} />
          {entry.isGenerating && !entry.streamingText && !failed && (
            <Text c="dimmed" size="sm">
              Starting generation...
            </Text>
          )}
        </Paper>
      </Stack>
    );
  }

  const shown = generated ?? analysis ?? null;
  if (!shown) {
    return (
      <Stack align="center" gap="sm" py="xl" data-testid="analysis-empty">
        <Icon size={40} color="var(--mantine-color-dimmed)" />
        <Text fz="lg" fw={700} c="dimmed">
          {label}
        </Text>
        <Text c="dimmed">{type?.description}</Text>
        {!isViewer && actionType === "custom" && <Textarea w="100%" maw={400} minRows={3} autosize placeholder="Enter your custom analysis instruction..." value={instruction} onChange={(e) => setInstruction(e.currentTarget.value)} />}
        {!isViewer && (
          <Group>
            <Button leftSection={<IconSparkles size={16} />} onClick={() => void generate(instruction)}>
              Generate
            </Button>
            {languageSelect}
          </Group>
        )}
      </Stack>
    );
  }

  return (
    <Stack gap="sm" data-testid="analysis-result">
      <Group justify="space-between">
        <Group gap="xs">
          <Icon size={20} />
          <Text fw={600}>{label}</Text>
          <Text size="xs" c="dimmed">
            Generated on {recordTimeLabel(shown.created_at)}
          </Text>
        </Group>
        {shown.result && (
          <ActionPopover successMessage="Copied" onAction={() => writeText(shown.result)}>
            <Button variant="subtle" size="xs" leftSection={<IconCopy size={14} />}>
              Copy
            </Button>
          </ActionPopover>
        )}
      </Group>
      <Box p="md" style={{ background: "rgba(209, 216, 224, 0.15)", borderRadius: 16 }}>
        <AnalysisMarkdown text={shown.result} />
      </Box>
      {!isViewer && (
        <Group>
          <Button variant="subtle" leftSection={<IconSparkles size={16} />} onClick={() => (actionType === "custom" ? setRegenerating(true) : void generate())}>
            Regenerate
          </Button>
          {languageSelect}
        </Group>
      )}
      <RegenerateAnalysisDialog opened={regenerating} onClose={() => setRegenerating(false)} onGenerate={(text) => void generate(text)} />
    </Stack>
  );
}
