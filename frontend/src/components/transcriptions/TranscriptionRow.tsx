// One kept transcription in a list: type tile, name, status and tags, the opening words; at the
// right an optional project badge and the row's actions.
import { Badge } from "@mantine/core";
import { IconClock, IconFileText, IconLanguage } from "@tabler/icons-react";
import type { ReactNode } from "react";
import type { TranscriptionRecord } from "../../services/api/types";
import { palette } from "../../utils/palette";
import classes from "./TranscriptionRow.module.css";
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
    <div className={classes.row} data-testid="transcription-row" data-id={record.id}>
      <button type="button" className={`${classes.open} mantine-focus-auto`} onClick={onOpen} aria-label={`Open ${record.name}`}>
        <span className={classes.tile}>
          <TypeIcon size={22} />
        </span>
        <span className={classes.text}>
          <span className={classes.title}>
            <span className={classes.name}>{record.name}</span>
            {record.async_transcription_status === "pending" && (
              <Badge size="xs" color={palette.warning[500]} variant="light" className={classes.badge}>
                Processing
              </Badge>
            )}
            {(record.tags ?? []).map((tag) => (
              <Badge key={tag.id} size="xs" variant="light" color="gray" className={classes.badge} style={{ textTransform: "none" }}>
                {tag.tag}
              </Badge>
            ))}
          </span>
          {author !== undefined && <span className={classes.author}>{author}</span>}
          <span className={classes.detail}>
            <IconClock size={12} className={classes.clock} />
            {formatRecordingDuration(record.recording_duration_ms)}
            <span className={classes.dot}>•</span>
            {opening || "No description available"}
          </span>
        </span>
      </button>
      {right}
    </div>
  );
}
