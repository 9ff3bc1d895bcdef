// Picks an audio file and uploads it as a new transcription: a round icon button with a progress
// ring, or an inline text button. Inert while a session or any upload runs.
import { ActionIcon, Box, Button, Loader, Tooltip } from "@mantine/core";
import { IconUpload } from "@tabler/icons-react";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { uploadPercent, uploadingTooltip } from "../../services/recording/uploadDisplay";
import { palette } from "../../utils/palette";
import { ProgressRing } from "./ProgressRing";

const SIZE = 40;

export function UploadFileButton({ type, projectId, variant = "default" }: { type: SessionType; projectId?: string | null; variant?: "default" | "inline" }) {
  const { isRecording, isUploading, uploadSource, uploadProgress, uploadTotal, uploadPickedFile } = useRecording();
  const inert = isRecording || isUploading;
  const own = isUploading && uploadSource === "upload-button";
  const percent = uploadPercent(uploadProgress, uploadTotal);
  const label = isUploading ? uploadingTooltip(uploadProgress, uploadTotal) : "Upload a file";
  const click = () => {
    if (!inert) void uploadPickedFile(type, projectId ?? null);
  };

  const button =
    variant === "inline" ? (
      <Button variant="subtle" size="xs" onClick={click} aria-disabled={inert} style={{ opacity: inert ? 0.5 : 1, cursor: inert ? "default" : "pointer" }} leftSection={own ? <Loader size={12} /> : <IconUpload size={14} />}>
        {own ? `Uploading ${percent}%` : "Upload a file"}
      </Button>
    ) : (
      <Box pos="relative" w={SIZE} h={SIZE} style={{ opacity: inert ? 0.5 : 1 }}>
        <ActionIcon size={SIZE} radius="xl" variant="default" aria-label="Upload a file" aria-disabled={inert} onClick={click} style={{ cursor: inert ? "default" : "pointer" }}>
          {isUploading ? <Loader size={16} /> : <IconUpload size={18} />}
        </ActionIcon>
        {own && <ProgressRing size={SIZE} radius={16} stroke={3} percent={percent} color={palette.primary[500]} />}
      </Box>
    );

  return (
    <Tooltip label={label} openDelay={500} disabled={isRecording} opened={isUploading && !isRecording ? true : undefined} withArrow>
      {button}
    </Tooltip>
  );
}
