// The frame both recording pages share: the feature's intro until its onboarding is done, then
// the list of earlier sessions of the type, with the recording panel along the bottom.
import { Alert, Box, Button, Center, Group, Loader, Stack, Text } from "@mantine/core";
import { IconAlertTriangle } from "@tabler/icons-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useAppDispatch } from "../../app/hooks";
import { FeatureIntro } from "../../components/FeatureIntro";
import { LanguagesBanner } from "../../components/LanguagesBanner";
import { TranscriptionList } from "../../components/transcriptions/TranscriptionList";
import { useOnboarding } from "../../hooks/useOnboarding";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { usePermissions } from "../../hooks/usePermissions";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { saveToUserStore } from "../../services/settings/stores";
import { setIsTalveraOnboarding, setIsTranslatorOnboarding } from "../../state/userStore";
import talveraSplash from "../../assets/onboarding-talvera-start.svg";
import translatorSplash from "../../assets/onboarding-translator-start.svg";
import { useAutoStart } from "./autoStart";
import { EmptySessionsState } from "./EmptySessionsState";
import { PANEL_HEIGHT } from "./panelRows";
import { RecordingPanel } from "./RecordingPanel";

interface Intro {
  title: string;
  description: ReactNode;
  splash: string;
  /** The user-store key that marks the feature's onboarding as running. */
  startKey: "isTalveraOnboarding" | "translatorOnboarding";
  firstSession: string;
}

const INTROS: Record<SessionType, Intro> = {
  transcription: {
    title: "Turn speech into understanding",
    description: (
      <>
        Transcribe conversations in real time, generate summaries, analysis,
        <br />
        and answers to your questions.
      </>
    ),
    splash: talveraSplash,
    startKey: "isTalveraOnboarding",
    firstSession: "Start your first Talvera session.",
  },
  translation: {
    title: "Speak and understand across languages",
    description: (
      <>
        Translate conversations in real time with no waiting,
        <br />
        even as people switch languages mid-sentence.
      </>
    ),
    splash: translatorSplash,
    startKey: "translatorOnboarding",
    firstSession: "Start your first Translator session.",
  },
};

export function LiveModePage({ type }: { type: SessionType }) {
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const onboarding = useOnboarding();
  const permissions = usePermissions();
  const { isViewer } = useOrganizationRole();
  const { isRecording, recorderState, start } = useRecording();
  const intro = INTROS[type];
  const onboarded = type === "transcription" ? onboarding.isTalveraOnboarded : onboarding.isTranslatorOnboarded;

  const startTranscription = useCallback(() => void start("transcription"), [start]);
  useAutoStart({
    ready: type === "transcription" && !onboarding.isLoading && !permissions.isLoading,
    allowed: onboarded && !isViewer && recorderState === "stopped",
    start: startTranscription,
  });

  const [empty, setEmpty] = useState({ isEmpty: false, isFiltered: false });
  const onEmptyChange = useCallback((isEmpty: boolean, isFiltered: boolean) => setEmpty({ isEmpty, isFiltered }), []);
  const { searchBarRef, emptyTop, frameRef, contentRef } = useEmptyStateOffset();
  // The list scrolls clear of the panel's controls, which take two rows in a narrow window.
  const [panelHeight, setPanelHeight] = useState(PANEL_HEIGHT);
  const { listRef, listPhase } = useListUnderSession(isRecording);
  const parked = listPhase === "parked";

  if (onboarding.isLoading || permissions.isLoading)
    return (
      <Center h="100%">
        <Loader />
      </Center>
    );

  if (!onboarded)
    return (
      <FeatureIntro
        title={intro.title}
        description={intro.description}
        splashImage={intro.splash}
        onStartClick={() => {
          void saveToUserStore(intro.startKey, true).catch((error: unknown) => console.error("[ONBOARDING]: could not store the start", error));
          dispatch(type === "transcription" ? setIsTalveraOnboarding(true) : setIsTranslatorOnboarding(true));
        }}
      />
    );

  return (
    <Box ref={frameRef} pos="relative" h="100%" style={{ overflow: "hidden" }}>
      {empty.isEmpty && emptyTop !== null && (
        <Box pos="absolute" left={0} right={0} top={emptyTop} bottom={0} style={{ pointerEvents: "none", zIndex: 1, display: parked ? "none" : undefined }}>
          <EmptySessionsState title={isViewer || empty.isFiltered ? "No recording sessions found." : intro.firstSession} clearBottom={isViewer ? 0 : panelHeight} />
        </Box>
      )}
      <Box ref={listRef} pos="absolute" top={0} left={0} right={0} bottom={0} px={20} pb={isViewer ? 0 : panelHeight} data-testid="sessions-under-panel" style={{ overflowY: "auto", display: parked ? "none" : undefined }}>
        <Stack ref={contentRef} gap="md" py="md" style={{ opacity: listPhase === "shown" && !isRecording ? 1 : 0, transition: `opacity ${LIST_FADE_MS / 1000}s linear` }}>
          {!permissions.hasScreenCapturePermission && (
            <Alert color="red" variant="light" radius="md" icon={<IconAlertTriangle size={18} />}>
              <Group justify="space-between" wrap="nowrap">
                <Text size="sm">Screen capture permission is not granted so system audio capture will not work.</Text>
                <Button size="compact-sm" variant="light" color="red" onClick={() => navigate("/settings", { state: { tab: "system" } })}>
                  Open settings
                </Button>
              </Group>
            </Alert>
          )}
          <LanguagesBanner />
          <TranscriptionList type={type} onEmptyChange={onEmptyChange} searchBarRef={searchBarRef} />
        </Stack>
      </Box>
      {!isViewer && <RecordingPanel type={type} onControlsHeight={setPanelHeight} />}
    </Box>
  );
}

const LIST_FADE_MS = 200;

/**
 * The list of sessions under a running session: it fades out as the panel grows over it, and
 * once faded it leaves the page's drawing (display: none). Without compositing the webview paints
 * the whole window again after every layout, that is after every word of the live text, and the
 * list and its empty state, covered as they are, were painted each time. When the session ends
 * the list comes back transparent, at the scroll position it had, and fades in from the next
 * frame on, as before. Phases: "shown" → (a session, its fade over) "parked" → (the session
 * ends) "returning" → (a frame later) "shown".
 */
function useListUnderSession(isRecording: boolean) {
  const listRef = useRef<HTMLDivElement | null>(null);
  const [listPhase, setListPhase] = useState<"shown" | "parked" | "returning">("shown");
  const scrollTop = useRef(0);
  useEffect(() => {
    if (isRecording) {
      if (listPhase === "parked") return;
      const timer = setTimeout(() => {
        scrollTop.current = listRef.current?.scrollTop ?? 0;
        setListPhase("parked");
      }, LIST_FADE_MS);
      return () => clearTimeout(timer);
    }
    if (listPhase === "parked") {
      setListPhase("returning");
      return;
    }
    if (listPhase === "returning") {
      if (listRef.current) listRef.current.scrollTop = scrollTop.current;
      const frame = requestAnimationFrame(() => setListPhase("shown"));
      return () => cancelAnimationFrame(frame);
    }
  }, [isRecording, listPhase]);
  return { listRef, listPhase };
}

// Where the empty state starts: just below the list's search bar, measured again whenever the
// bar, the page or the content above the bar resizes.
function useEmptyStateOffset() {
  const frameRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const [bar, setBar] = useState<HTMLDivElement | null>(null);
  const [emptyTop, setEmptyTop] = useState<number | null>(null);
  useEffect(() => {
    const frame = frameRef.current;
    if (!bar || !frame) return;
    const measure = () => setEmptyTop(bar.getBoundingClientRect().bottom - frame.getBoundingClientRect().top);
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(bar);
    observer?.observe(frame);
    // The bar also moves without resizing when something above it (a banner) appears or wraps.
    if (contentRef.current) observer?.observe(contentRef.current);
    return () => observer?.disconnect();
  }, [bar]);
  return { searchBarRef: setBar, emptyTop, frameRef, contentRef };
}
