// The panel along the bottom of a recording page: project, options, record and upload buttons,
// the language pair on the Translate page; during a session it grows over the page and shows the
// live text above the controls. Where the window is too narrow for one row, the project and the
// language pair take a row above the buttons.
import { Box, Group } from "@mantine/core";
import { useEffect } from "react";
import { RecordButton } from "../../components/recording/RecordButton";
import { UploadFileButton } from "../../components/recording/UploadFileButton";
import { SpectrumBars } from "../../components/frequencyBars/FrequencyBarsView";
import { IpcEvent } from "../../platform/ipc";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { palette } from "../../utils/palette";
import { LanguagePairPicker } from "./LanguagePairPicker";
import { LiveTranscriptPanel } from "./LiveTranscriptPanel";
import { LiveTranslationPanel } from "./LiveTranslationPanel";
import { PANEL_HEIGHT, PIECE_GAP, SIDE_MARGIN, usePanelRows } from "./panelRows";
import { ProjectSelector } from "./ProjectSelector";
import { RecordingOptionsMenu } from "./RecordingOptionsMenu";
import { SessionSettingsPopover } from "./SessionSettingsPopover";

const SESSION_BARS_FPS = 10;

const fade = (shown: boolean) => ({ opacity: shown ? 1 : 0, transition: "opacity 0.2s linear", pointerEvents: shown ? undefined : ("none" as const) });

// A side piece: 26 px above the bottom on one row; when stacked, on the top row, centred on the
// height of the project pill.
const SIDE_ROW = { top: 14, height: 36 };
const side = (oneRow: boolean) => (oneRow ? { bottom: 26 } : { top: SIDE_ROW.top, height: SIDE_ROW.height, display: "flex", alignItems: "center" });

/** onControlsHeight: called with the height of the controls (one row or two) whenever it changes. */
export function RecordingPanel({ type, onControlsHeight }: { type: SessionType; onControlsHeight?: (height: number) => void }) {
  const { isRecording, recorderState, selectedProjectId } = useRecording();
  const rows = usePanelRows();
  const { height } = rows;
  useEffect(() => onControlsHeight?.(height), [height, onControlsHeight]);
  const withPair = type === "translation" && !isRecording;
  // Stacked, the pill gives up width (cutting its project name) before it would reach the pair.
  const pillRoom = rows.oneRow ? undefined : `calc(100% - ${2 * SIDE_MARGIN + (withPair ? PIECE_GAP + rows.right : 0)}px)`;
  return (
    <Box
      ref={rows.refs.panel}
      pos="absolute"
      left={0}
      right={0}
      bottom={0}
      bg="white"
      data-testid="recording-panel"
      data-rows={rows.oneRow ? 1 : 2}
      style={{ height: isRecording ? "100%" : height, borderTop: isRecording ? "none" : `1px solid ${palette.neutral.lightBlue}`, transition: "height 0.2s linear", zIndex: 2 }}
    >
      {isRecording && (
        <Box pos="absolute" top={0} left={0} right={0} bottom={height} px={20} pt="md" pb={32} style={fade(true)}>
          <Box pos="absolute" top={16} right={20} style={{ zIndex: 1 }}>
            <SessionSettingsPopover type={type} />
          </Box>
          <Box h="100%" pr={52}>
            {type === "transcription" ? <LiveTranscriptPanel /> : <LiveTranslationPanel />}
          </Box>
        </Box>
      )}
      <Box pos="absolute" left={0} right={0} bottom={0} h={PANEL_HEIGHT} style={{ ...fade(recorderState === "recording"), pointerEvents: "none" }}>
        {/* 300 bars across the window at 10 frames a second, the rate the chunks arrive: each
            chunk still moves them, and every painted frame is the whole band drawn again. */}
        <SpectrumBars event={IpcEvent.STREAM_AUDIO} bars={300} fullWidth fadeOut={false} height={PANEL_HEIGHT} color={palette.neutral.lightBlue} live={recorderState === "recording"} maxFps={SESSION_BARS_FPS} />
      </Box>
      <Box pos="absolute" bottom={0} left={0} right={0} h={height} style={{ pointerEvents: "none" }}>
        <Box ref={rows.refs.left} pos="absolute" left={SIDE_MARGIN} maw={pillRoom} style={{ ...side(rows.oneRow), pointerEvents: "auto" }}>
          <ProjectSelector />
        </Box>
        <Group ref={rows.refs.centre} pos="absolute" bottom={12} left="50%" style={{ transform: "translateX(-50%)", pointerEvents: "auto" }} gap="md" wrap="nowrap">
          {!isRecording && <RecordingOptionsMenu />}
          <RecordButton type={type} />
          {!isRecording && <UploadFileButton type={type} projectId={selectedProjectId} />}
        </Group>
        {withPair && (
          <Box ref={rows.refs.right} pos="absolute" right={SIDE_MARGIN} style={{ ...side(rows.oneRow), pointerEvents: "auto" }}>
            <LanguagePairPicker />
          </Box>
        )}
      </Box>
    </Box>
  );
}
