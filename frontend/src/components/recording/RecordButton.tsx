// The round record button of a session type: start, pause, resume; while paused, discard and
// save beside it; while stopping, a spinner or the upload's progress ring.
import { ActionIcon, Box, Group, Tooltip } from "@mantine/core";
import { IconCheck, IconMicrophone, IconTrash } from "@tabler/icons-react";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { uploadPercent, uploadingTooltip } from "../../services/recording/uploadDisplay";
import { palette } from "../../utils/palette";
import { ConfirmPopover } from "../ConfirmPopover";
import { ProgressRing } from "./ProgressRing";
import classes from "./RecordButton.module.css";

const SIZE = 56;

function Spinner() {
  return (
    <svg className={classes.spinner} width={SIZE} height={SIZE} viewBox={`0 0 ${SIZE} ${SIZE}`} aria-hidden>
      <circle cx={SIZE / 2} cy={SIZE / 2} r={26} fill="none" stroke={palette.primary[500]} strokeWidth={3} strokeDasharray="40 200" strokeLinecap="round" />
    </svg>
  );
}

export function RecordButton({ type }: { type: SessionType }) {
  const { recorderState, isDiscarding, isUploading, uploadSource, uploadProgress, uploadTotal, start, pause, resume, stop } = useRecording();
  const uploadingRecording = recorderState === "stopping" && isUploading && uploadSource === "record";
  const inert = recorderState === "starting" || recorderState === "stopping" || isUploading;
  const recording = recorderState === "recording";

  const label = { stopped: "Start recording", starting: "Starting", recording: "Pause recording", paused: "Resume recording", stopping: "Saving recording" }[recorderState];
  const click = () => {
    if (inert) return;
    if (recorderState === "stopped") void start(type);
    else if (recording) void pause();
    else if (recorderState === "paused") void resume();
  };

  const main = (
    <Box pos="relative" w={SIZE} h={SIZE}>
      <ActionIcon
        size={SIZE}
        radius="xl"
        aria-label={label}
        data-state={recorderState}
        onClick={click}
        disabled={false}
        style={{
          cursor: inert ? "default" : "pointer",
          opacity: isUploading && recorderState === "stopped" ? 0.5 : 1,
          background: recording ? "white" : palette.primary[500],
          border: recording ? `1px solid ${palette.neutral.lightGrey}` : "none",
        }}
      >
        {recording ? <Box w={20} h={20} style={{ borderRadius: 5, background: palette.error[500] }} /> : <IconMicrophone color="white" size={26} />}
      </ActionIcon>
      {(recorderState === "starting" || (recorderState === "stopping" && !uploadingRecording)) && <Spinner />}
      {uploadingRecording && <ProgressRing size={SIZE} radius={24} stroke={4} percent={uploadPercent(uploadProgress, uploadTotal)} color={palette.primary[500]} />}
    </Box>
  );

  const stopping = recorderState === "stopping";
  const tooltip = uploadingRecording ? uploadingTooltip(uploadProgress, uploadTotal) : "Do not exit this page or the app before the upload finishes";

  return (
    <Group gap="md" justify="center" wrap="nowrap">
      {recorderState === "paused" && (
        <ConfirmPopover
          title="Discard recording?"
          description="This will delete the current transcription and audio recording. This action cannot be undone."
          confirmText="Discard"
          onConfirm={() => stop(true)}
        >
          <ActionIcon size={40} radius="xl" variant="default" aria-label="Discard recording">
            <IconTrash size={18} color={palette.error[500]} />
          </ActionIcon>
        </ConfirmPopover>
      )}
      <Tooltip label={tooltip} opened={stopping && !isDiscarding} withArrow position="top">
        {main}
      </Tooltip>
      {recorderState === "paused" && (
        <ActionIcon size={40} radius="xl" variant="default" aria-label="Save recording" onClick={() => void stop()}>
          <IconCheck size={18} color={palette.primary[500]} />
        </ActionIcon>
      )}
    </Group>
  );
}
