// The panel along the bottom of a recording page: project, options, record and upload buttons,
// the language pair on the Translate page; during a session it grows over the page and shows the
// live text above the controls.
import { Box, Group } from "@mantine/core";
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
import { ProjectSelector } from "./ProjectSelector";
import { RecordingOptionsMenu } from "./RecordingOptionsMenu";
import { SessionSettingsPopover } from "./SessionSettingsPopover";

export const PANEL_HEIGHT = 84;

const fade = (shown: boolean) => ({ opacity: shown ? 1 : 0, transition: "opacity 0.2s linear", pointerEvents: shown ? undefined : ("none" as const) });

export function RecordingPanel({ type }: { type: SessionType }) {
  const { isRecording, recorderState, selectedProjectId } = useRecording();
  return (
    <Box
      pos="absolute"
      left={0}
      right={0}
      bottom={0}
      bg="white"
      data-testid="recording-panel"
      style={{ height: isRecording ? "100%" : PANEL_HEIGHT, borderTop: isRecording ? "none" : `1px solid ${palette.neutral.lightBlue}`, transition: "height 0.2s linear", zIndex: 2 }}
    >
      {isRecording && (
        <Box pos="absolute" top={0} left={0} right={0} bottom={PANEL_HEIGHT} px={20} pt="md" pb={32} style={fade(true)}>
          <Box pos="absolute" top={16} right={20} style={{ zIndex: 1 }}>
            <SessionSettingsPopover type={type} />
          </Box>
          <Box h="100%" pr={52}>
            {type === "transcription" ? <LiveTranscriptPanel /> : <LiveTranslationPanel />}
          </Box>
        </Box>
      )}
      <Box pos="absolute" left={0} right={0} bottom={0} h={PANEL_HEIGHT} style={{ ...fade(recorderState === "recording"), pointerEvents: "none" }}>
        <SpectrumBars event={IpcEvent.STREAM_AUDIO} bars={300} fullWidth fadeOut={false} height={PANEL_HEIGHT} color={palette.neutral.lightBlue} live={recorderState === "recording"} />
      </Box>
      <Box pos="absolute" left={32} bottom={26}>
        <ProjectSelector />
      </Box>
      <Group pos="absolute" bottom={12} left="50%" style={{ transform: "translateX(-50%)" }} gap="md" wrap="nowrap">
        {!isRecording && <RecordingOptionsMenu />}
        <RecordButton type={type} />
        {!isRecording && <UploadFileButton type={type} projectId={selectedProjectId} />}
      </Group>
      {type === "translation" && !isRecording && (
        <Box pos="absolute" right={32} bottom={26}>
          <LanguagePairPicker />
        </Box>
      )}
    </Box>
  );
}
