// One kept transcription in a list: type tile, name, status and tags, the opening words; at the
// right an optional project badge and the row's actions.
import { Badge, Box, Group, Stack, Text, ThemeIcon, UnstyledButton } from "@mantine/core";
import { IconClock, IconFileText, IconLanguage } from "@tabler/icons-react";
import type { ReactNode } from "react";
import type { TranscriptionRecord } from "../../services/api/types";
import { palette } from "../../utils/palette";
import { formatRecordingDuration } from "./transcriptionListing";

interface Props {
  record: TranscriptionRecord;
  onOpen: () => void;
  /** Shown below the name (the author in shared organizations). */
  author?: string;
  /** The project badge and the action menu. */
  right?: ReactNode;
}

export function TranscriptionRow({ record, onOpen, author, right }: Props) {
  const TypeIcon = record.transcription_type === "translation" ? IconLanguage : IconFileText;
  const opening = record.transcription_string_start?.trim();
  return (
    <Group wrap="nowrap" gap="sm" py={6} data-testid="transcription-row" data-id={record.id}>
      <UnstyledButton onClick={onOpen} style={{ flex: 1, minWidth: 0 }} aria-label={`Open ${record.name}`}>
        <Group wrap="nowrap" gap="sm" align="flex-start">
          <ThemeIcon size={48} radius="md" variant="light" color="primary">
            <TypeIcon size={22} />
          </ThemeIcon>
          <Stack gap={2} style={{ minWidth: 0, flex: 1 }}>
            <Group gap={6} wrap="nowrap" style={{ minWidth: 0 }}>
              <Text fw={700} size="sm" truncate="end">
                {record.name}
              </Text>
              {record.async_transcription_status === "pending" && (
                <Badge size="xs" color={palette.warning[500]} variant="light" style={{ flexShrink: 0 }}>
                  Processing
                </Badge>
              )}
              {(record.tags ?? []).map((tag) => (
                <Badge key={tag.id} size="xs" variant="light" color="gray" style={{ textTransform: "none", flexShrink: 0 }}>
                  {tag.tag}
                </Badge>
              ))}
            </Group>
            {author !== undefined && (
              <Text size="xs" c="dimmed" truncate="end">
                {author}
              </Text>
            )}
            <Text size="xs" c="dimmed" lineClamp={2}>
              <IconClock size={12} style={{ verticalAlign: "-2px", marginRight: 4 }} />
              {formatRecordingDuration(record.recording_duration_ms)}
              <Box component="span" mx={8} style={{ opacity: 0.5 }}>
                •
              </Box>
              {opening || "No description available"}
            </Text>
          </Stack>
        </Group>
      </UnstyledButton>
      {right}
    </Group>
  );
}
