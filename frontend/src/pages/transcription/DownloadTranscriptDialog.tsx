// Download a transcript as a text, PDF or Word file: what to include, a preview of the first
// blocks, and the format buttons. The choices stay while the page is open.
import { Box, Button, Group, Modal, SegmentedControl, Stack, Text } from "@mantine/core";
import { IconCheck, IconClock, IconFileTypeDocx, IconFileTypePdf, IconFileTypeTxt, IconLanguage, IconUser } from "@tabler/icons-react";
import { useMemo, useState, type ReactNode } from "react";
import { useAppDispatch, useAppSelector } from "../../app/hooks";
import { notifyError, notifySuccess } from "../../components/notifications";
import { fileNameOf } from "../../utils/fileNames";
import { useAnalytics } from "../../hooks/useAnalytics";
import type { SttToken } from "../../services/api/types";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { reportUserActive } from "../../services/telemetry/userActive";
import { downloadTranscript } from "../../services/transcriptions/downloadTranscript";
import {
  buildExportPreview,
  buildExportRequestBody,
  exportTranslationMode,
  formatPreviewTimestamp,
  PREVIEW_BLOCKS,
  PREVIEW_TOKENS,
  type ExportChoices,
  type ExportFormat,
  type LanguageChoice,
  type LanguageLabelFormat,
} from "../../services/transcriptions/exportTranscript";

interface Props {
  opened: boolean;
  onClose: () => void;
  transcriptionId: string;
  transcriptionName: string;
  tokens: SttToken[];
  speakerNames: Record<string, string | null>;
  hasSpeakers: boolean;
  hasLanguageLabels: boolean;
  hasTranslation: boolean;
}

const FORMATS: { format: ExportFormat; label: string; icon: ReactNode }[] = [
  { format: "txt", label: "Plain text (.txt)", icon: <IconFileTypeTxt size={18} /> },
  { format: "pdf", label: "PDF document (.pdf)", icon: <IconFileTypePdf size={18} /> },
  { format: "docx", label: "Word document (.docx)", icon: <IconFileTypeDocx size={18} /> },
];

function Toggle({ label, on, disabled, icon, onChange }: { label: string; on: boolean; disabled?: boolean; icon: ReactNode; onChange: (on: boolean) => void }) {
  return (
    <Button variant={on ? "light" : "default"} size="xs" leftSection={on ? <IconCheck size={14} /> : icon} disabled={disabled} aria-pressed={on} onClick={() => onChange(!on)}>
      {label}
    </Button>
  );
}

export function DownloadTranscriptDialog({ opened, onClose, transcriptionId, transcriptionName, tokens, speakerNames, hasSpeakers, hasLanguageLabels, hasTranslation }: Props) {
  const dispatch = useAppDispatch();
  const baseUrl = useAppSelector((s) => s.region.regionBaseUrl);
  const { capture } = useAnalytics();
  const [choices, setChoices] = useState<ExportChoices>({
    speakerLabels: hasSpeakers,
    timestamps: false,
    languageLabels: false,
    languageLabelFormat: "name",
    languages: "both",
  });
  const [exporting, setExporting] = useState<ExportFormat | null>(null);
  const choose = (update: Partial<ExportChoices>) => setChoices((c) => ({ ...c, ...update }));

  const preview = useMemo(
    () =>
      buildExportPreview(
        tokens.slice(0, PREVIEW_TOKENS),
        speakerNames,
        choices.speakerLabels,
        choices.timestamps,
        choices.languageLabels,
        choices.languageLabelFormat,
        hasTranslation ? exportTranslationMode(choices.languages) : null,
      ).slice(0, PREVIEW_BLOCKS),
    [tokens, speakerNames, choices, hasTranslation],
  );

  const exportAs = async (format: ExportFormat) => {
    capture(AnalyticsEvent.DOWNLOAD_TRANSCRIPT, {
      format,
      include_speakers: choices.speakerLabels,
      include_timestamps: choices.timestamps,
      include_language_labels: choices.languageLabels,
    });
    setExporting(format);
    try {
      const body = buildExportRequestBody(format, choices, transcriptionName, hasTranslation);
      const outcome = await downloadTranscript({ baseUrl, transcriptionId, body, dispatch });
      // Signed out: the session has ended and the sign-in screen takes over.
      if (outcome === "signed-out") return;
      if (typeof outcome === "object") {
        void reportUserActive({ activationSource: "history", mode: "saved", saved: true, action: `download_${format}` });
        notifySuccess(`Transcript saved as "${fileNameOf(outcome.savedTo)}".`);
        onClose();
      }
    } catch (error) {
      console.error("[Export] Download failed:", error);
      notifyError("Couldn't download the transcript.");
    } finally {
      setExporting(null);
    }
  };

  return (
    <Modal opened={opened} onClose={onClose} title="Download transcript" size="xl">
      <Stack gap="lg">
        <Stack gap={6}>
          <Text fw={600} size="sm">
            Preview
          </Text>
          <Box data-testid="export-preview" h={180} p="sm" style={{ overflow: "hidden", lineHeight: 1.7, border: "1px solid var(--mantine-color-gray-3)", borderRadius: 8 }}>
            <Text fw={700}>{transcriptionName}</Text>
            {tokens.length === 0 ? (
              <Text c="dimmed" fs="italic">
                This transcription is empty
              </Text>
            ) : (
              preview.map((block, i) => (
                <Box key={i} mt={i > 0 ? "md" : 0}>
                  {(block.timestampMs !== null || block.speakerName !== null) && (
                    <Text fw={600} size="sm">
                      {block.timestampMs !== null && `[${formatPreviewTimestamp(block.timestampMs)}] `}
                      {block.speakerName !== null && `${block.speakerName}:`}
                    </Text>
                  )}
                  <Text size="sm">
                    {block.languageLabel !== null && `[${block.languageLabel}] `}
                    {block.text.trim()}
                  </Text>
                  {block.translationText !== null && (
                    <Text size="sm">
                      {block.translationLanguageLabel !== null && `[${block.translationLanguageLabel}] `}
                      {block.translationText.trim()}
                    </Text>
                  )}
                </Box>
              ))
            )}
          </Box>
        </Stack>

        <Stack gap={6}>
          <Text fw={600} size="sm">
            Include
          </Text>
          <Group gap="xs">
            <Toggle label="Speaker names" icon={<IconUser size={14} />} on={choices.speakerLabels} disabled={!hasSpeakers} onChange={(on) => choose({ speakerLabels: on })} />
            <Toggle label="Timestamps" icon={<IconClock size={14} />} on={choices.timestamps} onChange={(on) => choose({ timestamps: on })} />
            <Toggle label="Language labels" icon={<IconLanguage size={14} />} on={choices.languageLabels} disabled={!hasLanguageLabels} onChange={(on) => choose({ languageLabels: on })} />
          </Group>
          {choices.languageLabels && (
            <Group gap="sm">
              <Text size="sm">Language label display</Text>
              <SegmentedControl
                size="xs"
                value={choices.languageLabelFormat}
                onChange={(value) => choose({ languageLabelFormat: value as LanguageLabelFormat })}
                data={[
                  { value: "name", label: "Language name" },
                  { value: "code", label: "Language code" },
                ]}
              />
            </Group>
          )}
        </Stack>

        {hasTranslation && (
          <Stack gap={6}>
            <Text fw={600} size="sm">
              Languages to export
            </Text>
            <SegmentedControl
              value={choices.languages}
              onChange={(value) => choose({ languages: value as LanguageChoice })}
              data={[
                { value: "both", label: "Both" },
                { value: "source", label: "Source only" },
                { value: "translation", label: "Translation only" },
              ]}
            />
          </Stack>
        )}

        <Stack gap={6}>
          <Text fw={600} size="sm">
            Download as
          </Text>
          <Group gap="xs">
            {FORMATS.map(({ format, label, icon }) => (
              <Button key={format} variant="default" leftSection={icon} loading={exporting === format} onClick={() => void exportAs(format)}>
                {label}
              </Button>
            ))}
          </Group>
        </Stack>
      </Stack>
    </Modal>
  );
}
