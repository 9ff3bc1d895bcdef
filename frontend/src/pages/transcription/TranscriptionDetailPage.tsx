// One kept transcript: name, tags, date, processing state and project; the transcript with its
// recording player; renaming, tags, speaker names, moving, a new server-side transcription,
// saving the audio, deleting, sharing, copying and downloading.
import { Badge, Box, Button, Group, Loader, ScrollArea, Skeleton, Stack, Text, Title } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconArticle, IconDownload, IconFileMusic, IconFolderSymlink, IconRefresh, IconShare, IconTag, IconTrash, IconUsers, IconCopy } from "@tabler/icons-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate, useParams } from "react-router";
import { useAppDispatch, useAppSelector } from "../../app/hooks";
import { ActionMenu, type ActionGroup } from "../../components/ActionMenu";
import { ActionPopover } from "../../components/ActionPopover";
import { AudioPlayer } from "../../components/audioPlayer/AudioPlayer";
import { AudioPlayerProvider } from "../../components/audioPlayer/AudioPlayerProvider";
import { BackLinkLayout } from "../../components/BackLinkLayout";
import { notifyError, notifySuccess } from "../../components/notifications";
import { fileNameOf } from "../../utils/fileNames";
import { ProjectBadge } from "../../components/projects/ProjectBadge";
import { StoredTranscriptView } from "../../components/transcript/StoredTranscriptView";
import { StoredTranslationView } from "../../components/transcript/StoredTranslationView";
import { buildTranscriptCopyText } from "../../components/transcript/transcriptText";
import { MoveTranscriptionModal } from "../../components/transcriptions/MoveTranscriptionModal";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { useWaitForAsyncCompleted } from "../../hooks/useWaitForAsyncCompleted";
import { writeText } from "../../platform/clipboard";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { globalApi, useEditTagsMutation, useListProjectsQuery } from "../../services/api/globalApi";
import { regionalApi, useEditTranscriptionTagsMutation, useGetTranscriptionQuery, useNameSpeakersMutation, useRenameTranscriptionMutation, useShareTranscriptionMutation } from "../../services/api/regionalApi";
import type { TranscriptionRecord } from "../../services/api/types";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { reportUserActive } from "../../services/telemetry/userActive";
import { useDeleteTranscription } from "../../services/transcriptions/deleteTranscription";
import { clearAllAnalysisState } from "../../state/transcriptionAnalysisStore";
import { palette } from "../../utils/palette";
import { createdTagIds, optimisticTags, planTags, retryParameters } from "./detailEdits";
import { DetailTabs, type DetailTab } from "./DetailTabs";
import { DownloadTranscriptDialog } from "./DownloadTranscriptDialog";
import { EditTagsDialog } from "./EditTagsDialog";
import { InlineNameEditor } from "../../components/InlineNameEditor";
import { translationColumnLanguages } from "../../components/transcript/transcriptText";
import { ANALYSIS_TYPES } from "./analysis/analysisTypes";
import { storedAnalysis } from "./analysis/storedAnalysis";
import { TranscriptAnalysisPanel, type AnalysisDraft } from "./analysis/TranscriptAnalysisPanel";
import { RetryTranscriptionDialog, type RetryChoices } from "./RetryTranscriptionDialog";
import { SpeakerNamesDialog } from "./SpeakerNamesDialog";
import { downloadRecording, retryTranscription } from "./transcriptionActions";
import { isProcessing } from "../../components/transcript/processing";
import { recordTimeLabel } from "../../components/transcriptions/transcriptionListing";

export type DetailMode = "transcription" | "translation";

const MODES: Record<DetailMode, { label: string; path: string }> = {
  transcription: { label: "Back to Talvera", path: "/transcribe" },
  translation: { label: "Back to Translator", path: "/translate" },
};

/** The tabs of the page: the transcript, then one per kind of analysis. */
export const DETAIL_TABS: DetailTab[] = [{ id: "full", label: "Full", icon: IconArticle }, ...ANALYSIS_TYPES.map(({ id, label, icon }) => ({ id, label, icon }))];

const PLAYER_ROOM_PX = 114;
type Dialog = "tags" | "speakers" | "retry" | "download" | "move" | null;

function LoadingPlaceholder() {
  const widths = useMemo(() => Array.from({ length: 6 }, () => `${70 + Math.random() * 30}%`), []);
  return (
    <Stack gap="sm" data-testid="detail-loading">
      <Skeleton h={28} w="50%" />
      <Skeleton h={14} w="30%" />
      <Group gap="xs">
        {Array.from({ length: 8 }, (_, i) => (
          <Skeleton key={i} h={24} w={72} radius="xl" />
        ))}
      </Group>
      {widths.map((w, i) => (
        <Skeleton key={i} h={12} w={w} />
      ))}
    </Stack>
  );
}

function DetailContent({ mode }: { mode: DetailMode }) {
  const { id } = useParams<{ id: string }>();
  const location = useLocation();
  const navigate = useNavigate();
  const dispatch = useAppDispatch();
  const state = (location.state ?? {}) as { from?: string; path?: string };
  const back = { label: state.from ?? MODES[mode].label, path: state.path ?? MODES[mode].path };
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { isViewer } = useOrganizationRole();
  const { capture } = useAnalytics();

  const query = useGetTranscriptionQuery(id ?? skipToken);
  const record = query.data?.transcription;
  const refetch = query.refetch;
  const projects = useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken).data?.projects;

  const [renameTranscription] = useRenameTranscriptionMutation();
  const [editTranscriptionTags] = useEditTranscriptionTagsMutation();
  const [editTags] = useEditTagsMutation();
  const [nameSpeakers] = useNameSpeakersMutation();
  const [shareTranscription] = useShareTranscriptionMutation();
  const { deleteTranscription } = useDeleteTranscription();

  const [activeTab, setActiveTab] = useState("full");
  // Each analysis tab's typed instruction and chosen language, kept while the page is open.
  const [drafts, setDrafts] = useState<Record<string, AnalysisDraft>>({});
  const [playerShown, setPlayerShown] = useState(true);
  const [hasRecording, setHasRecording] = useState(false);
  const [dialog, setDialog] = useState<Dialog>(null);
  const close = useCallback(() => setDialog(null), []);
  // Analyses stream while the page is open and stop when it closes.
  const analyses = useRef(new AbortController());

  useEffect(() => {
    const controller = new AbortController();
    analyses.current = controller;
    return () => {
      dispatch(clearAllAnalysisState());
      controller.abort();
    };
  }, [dispatch]);

  useEffect(() => {
    if (!id) return;
    let current = true;
    invokeCommand<string | null>(IpcCommand.GET_RECORDING, { id }).then(
      (path) => current && setHasRecording(Boolean(path)),
      (error) => console.error("[Transcription] Could not look for the recording:", error),
    );
    return () => {
      current = false;
    };
  }, [id]);

  // One wait per record id while the server works on it (not started yet, or pending). The
  // finished wait refreshes the record through its cache tag.
  const waiting = useRef(new Set<string>());
  const { wait } = useWaitForAsyncCompleted({
    onComplete: () => waiting.current.clear(),
    onError: (error) => {
      waiting.current.clear();
      console.error("Something went wrong while transcribing:", error);
      notifyError("Something went wrong while transcribing.");
    },
  });
  const startWait = useCallback(
    (recordId: string) => {
      if (waiting.current.has(recordId)) return;
      waiting.current.add(recordId);
      wait({ id: recordId });
    },
    [wait],
  );
  const processing = isProcessing(record);
  useEffect(() => {
    if (record && processing) startWait(record.id);
  }, [record, processing, startWait]);

  // The summary opens first when the record has one and the page shows that tab.
  const shownFor = useRef<string | null>(null);
  useEffect(() => {
    if (!record || shownFor.current === record.id) return;
    shownFor.current = record.id;
    const summary = DETAIL_TABS.some((t) => t.id === "summarize") && record.analysis_results?.some((a) => a.action_type === "summarize");
    setActiveTab(summary ? "summarize" : "full");
  }, [record]);

  // Another organization: this record is not its own.
  const organizationSeen = useRef(organizationId);
  useEffect(() => {
    if (organizationSeen.current !== organizationId) navigate(MODES[mode].path);
    organizationSeen.current = organizationId;
  }, [organizationId, mode, navigate]);

  const patchRecord = (change: (draft: TranscriptionRecord) => void) => {
    if (id) dispatch(regionalApi.util.updateQueryData("getTranscription", id, (draft) => change(draft.transcription)));
  };

  const rename = async (name: string) => {
    if (!id) return;
    const result = await renameTranscription({ id, name });
    if ("error" in result) notifyError("Failed to rename transcription. Please try again later.");
    void refetch();
  };

  const saveTags = async (names: string[]) => {
    if (!id || !organizationId) return;
    try {
      // The organization's tags as they are now: another window may have changed them since
      // the dialog opened, and the whole list is sent back.
      const fresh = await dispatch(globalApi.endpoints.getTags.initiate({ organization_id: organizationId }, { forceRefetch: true, subscribe: false })).unwrap();
      const plan = planTags(names, fresh.tags);
      patchRecord((draft) => {
        draft.tags = optimisticTags(plan, organizationId);
      });
      close();
      let createdIds: string[] = [];
      if (plan.created.length) {
        const answer = await editTags({ organization_id: organizationId, tags: [...fresh.tags.map((t) => ({ id: t.id, tag: t.tag })), ...plan.created.map((tag) => ({ id: null, tag }))] }).unwrap();
        createdIds = createdTagIds(plan.created, answer.tags);
        void dispatch(globalApi.endpoints.getTags.initiate({ organization_id: organizationId }, { forceRefetch: true, subscribe: false }));
      }
      await editTranscriptionTags({ id, tag_ids: [...plan.known.map((t) => t.id), ...createdIds] }).unwrap();
    } catch (error) {
      console.error("Failed to update transcription tags:", error);
    }
    void refetch();
  };

  const saveSpeakerNames = async (names: Record<string, string | null>) => {
    if (!id) return;
    patchRecord((draft) => {
      draft.speaker_names = names;
    });
    close();
    try {
      await nameSpeakers({ id, speaker_names: names }).unwrap();
    } catch (error) {
      console.error("Failed to update speaker names:", error);
    }
    void refetch();
  };

  const saveAudio = async () => {
    if (!record) return;
    try {
      const outcome = await downloadRecording(record.id, record.name);
      if (typeof outcome === "string") return;
      void reportUserActive({ activationSource: "history", mode: "saved", saved: true, durationMs: record.recording_duration_ms, action: "download_audio" });
      notifySuccess(`Audio file saved as "${fileNameOf(outcome.savedTo)}".`);
    } catch (error) {
      console.error("[Transcription] Saving the audio failed:", error);
      notifyError("Couldn't save the audio file.");
    }
  };

  const remove = async () => {
    if (!id) return;
    if (await deleteTranscription(id)) navigate(state.path ?? MODES[mode].path);
  };

  const share = async () => {
    if (!id) return;
    const result = await shareTranscription(id);
    const url = "data" in result ? result.data?.share_url : undefined;
    if (!url) {
      notifyError("Couldn't generate a sharable URL. Please try again later.");
      return;
    }
    try {
      await writeText(url);
    } catch (error) {
      console.error("[Transcription] Copying the link failed:", error);
      notifyError("Couldn't generate a sharable URL. Please try again later.");
      return;
    }
    capture(AnalyticsEvent.SHARE_TRANSCRIPTION, { share_type: "transcription" });
    void reportUserActive({ activationSource: "history", mode: "saved", saved: true, action: "share_link" });
    notifySuccess("URL copied to clipboard.");
  };

  const retry = async ({ languages, context }: RetryChoices) => {
    if (!record) return;
    try {
      const outcome = await retryTranscription(record.id, retryParameters(record, languages, context));
      if (outcome === "missing") {
        notifyError("Recording file not found.");
        return;
      }
      close();
      await refetch();
      waiting.current.delete(record.id);
      startWait(record.id);
    } catch (error) {
      console.error("[Transcription] Retry failed:", error);
      notifyError("Failed to retry transcription. Please try again later.");
    }
  };

  const copyAll = async () => {
    if (!record?.tokens?.length) return;
    capture(AnalyticsEvent.COPY_TRANSCRIPTION_TEXT);
    const text = buildTranscriptCopyText({ finalTokens: record.tokens, speakerNames: record.speaker_names });
    await writeText(text);
    void reportUserActive({ activationSource: "history", mode: "saved", saved: true, transcriptChars: text.length, action: "copy_full" });
  };

  if (!record) {
    return (
      <BackLinkLayout backButtonLabel={back.label} backNavigatePath={back.path}>
        {query.isLoading || query.isFetching ? (
          <LoadingPlaceholder />
        ) : (
          <Stack gap={4}>
            <Title order={3}>Error</Title>
            <Text>Failed to load the transcription. Please try again later.</Text>
          </Stack>
        )}
      </BackLinkLayout>
    );
  }

  const project = projects?.find((p) => p.id === record.project_id && !p.is_personal);
  const actionGroups: ActionGroup<TranscriptionRecord>[] = [
    {
      label: "Actions",
      items: [
        { label: "Edit tags", leftSection: <IconTag size={16} />, onClick: () => setDialog("tags") },
        { label: "Edit speaker names", leftSection: <IconUsers size={16} />, onClick: () => setDialog("speakers") },
        { label: "Move to project", leftSection: <IconFolderSymlink size={16} />, onClick: () => setDialog("move") },
        { label: "Retry transcription", leftSection: <IconRefresh size={16} />, show: hasRecording, onClick: () => setDialog("retry") },
        { label: "Download audio", leftSection: <IconFileMusic size={16} />, show: hasRecording, onClick: () => void saveAudio() },
      ],
    },
    {
      label: "Danger zone",
      items: [
        {
          label: "Delete recording",
          danger: true,
          leftSection: <IconTrash size={16} />,
          confirmTitle: "Are you sure you want to delete this recording?",
          confirmDescription: "This action can't be undone",
          onConfirm: () => remove(),
        },
      ],
    },
  ];
  const tokens = record.tokens ?? [];

  return (
    <Box pos="relative" h="100%">
      <BackLinkLayout backButtonLabel={back.label} backNavigatePath={back.path}>
        <ScrollArea style={{ flex: 1, minHeight: 0 }} pr={16} mb={playerShown ? PLAYER_ROOM_PX : 0}>
          <Stack gap="md" pb={60}>
            <Group justify="space-between" align="flex-start" wrap="nowrap">
              <Stack gap={4} style={{ minWidth: 0 }}>
                <Group gap="xs">
                  <InlineNameEditor value={record.name} onConfirm={rename} editable={!isViewer}>
                    <Title order={3} style={{ wordBreak: "break-all" }}>
                      {record.name}
                    </Title>
                  </InlineNameEditor>
                  {(record.tags ?? []).map((tag) => (
                    <Badge key={tag.id} variant="light" tt="none">
                      {tag.tag}
                    </Badge>
                  ))}
                </Group>
                <Text size="sm" c="dimmed">
                  {recordTimeLabel(record.created_at)}
                </Text>
              </Stack>
              <Group gap="xs" wrap="nowrap">
                {processing && (
                  <Badge color={palette.warning[250]} leftSection={<Loader size={10} color="white" />}>
                    Processing
                  </Badge>
                )}
                {project && <ProjectBadge project={{ name: project.name, displayIcon: project.display_icon, displayColor: project.display_color }} />}
                {!isViewer && (
                  <>
                    <ActionMenu label="Share" value={record} actionGroups={[{ label: "Share", items: [{ label: "Full transcription", leftSection: <IconShare size={16} />, onClick: () => void share() }] }]} />
                    <Button h={28} size="compact-sm" variant="light" color={palette.primary[500]} leftSection={<IconDownload size={16} />} onClick={() => setDialog("download")}>
                      Download
                    </Button>
                    <ActionMenu value={record} actionGroups={actionGroups} />
                  </>
                )}
              </Group>
            </Group>

            <DetailTabs activeTab={activeTab} onTabChange={setActiveTab} tabs={DETAIL_TABS} />

            {activeTab === "full" && (
              <Stack gap="sm">
                <Group justify="space-between">
                  <Group gap={6}>
                    <IconArticle size={18} />
                    <Text fw={600}>Full</Text>
                  </Group>
                  {mode === "transcription" && (
                    <ActionPopover successMessage="Copied" disabled={tokens.length === 0} onAction={copyAll}>
                      <Button size="compact-sm" variant="subtle" color="gray" leftSection={<IconCopy size={14} />} disabled={tokens.length === 0}>
                        Copy
                      </Button>
                    </ActionPopover>
                  )}
                </Group>
                {mode === "translation" ? <StoredTranslationView record={record} /> : <StoredTranscriptView record={record} />}
              </Stack>
            )}
            {activeTab !== "full" && (
              <TranscriptAnalysisPanel
                key={activeTab}
                draft={drafts[activeTab]}
                onDraftChange={(draft) => setDrafts((all) => ({ ...all, [activeTab]: draft }))}
                analysis={storedAnalysis(record, activeTab)}
                actionType={activeTab}
                transcriptionId={record.id}
                onAnalysisComplete={refetch}
                abortSignal={analyses.current.signal}
                recordingTargetLanguage={mode === "translation" ? translationColumnLanguages(record).to : null}
                recordingOriginalLanguage={mode === "translation" ? translationColumnLanguages(record).from : null}
              />
            )}
          </Stack>
        </ScrollArea>
      </BackLinkLayout>
      {id && <AudioPlayer recordingId={id} onVisibilityChange={setPlayerShown} />}

      <EditTagsDialog opened={dialog === "tags"} onClose={close} organizationId={organizationId} currentTags={record.tags ?? []} onSave={saveTags} />
      <SpeakerNamesDialog opened={dialog === "speakers"} onClose={close} speakerNames={record.speaker_names ?? {}} onSave={saveSpeakerNames} />
      <RetryTranscriptionDialog opened={dialog === "retry"} onClose={close} onRetry={retry} />
      <MoveTranscriptionModal opened={dialog === "move"} onClose={close} transcriptionId={record.id} transcriptionName={record.name} onMove={() => void refetch()} />
      <DownloadTranscriptDialog
        opened={dialog === "download"}
        onClose={close}
        transcriptionId={record.id}
        transcriptionName={record.name}
        tokens={tokens.slice(0, 100)}
        speakerNames={record.speaker_names ?? {}}
        hasSpeakers={Object.keys(record.speaker_names ?? {}).length > 0}
        hasLanguageLabels={tokens.some((t) => Boolean(t.language))}
        hasTranslation={tokens.some((t) => t.translation_status === "translation")}
      />
    </Box>
  );
}

export default function TranscriptionDetailPage({ mode = "transcription" }: { mode?: DetailMode }) {
  return (
    <AudioPlayerProvider>
      <DetailContent mode={mode} />
    </AudioPlayerProvider>
  );
}
