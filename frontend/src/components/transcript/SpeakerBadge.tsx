// A speaker's name in the speaker's colour; nothing for a block without a speaker.
import { Badge } from "@mantine/core";
import { memo } from "react";
import { speakerColor } from "../../utils/palette";

interface Props {
  speakerNumber?: string;
  speakerName?: string | null;
  onClick?: () => void;
}

/** Speaker n's colour; a label that is not a number, or 0, takes the first colour. */
export function speakerLabelColor(label: string): string {
  const n = Number.parseInt(label, 10);
  return speakerColor(Number.isNaN(n) || n === 0 ? 1 : n);
}

export const SpeakerBadge = memo(function SpeakerBadge({ speakerNumber, speakerName, onClick }: Props) {
  if (!speakerNumber) return null;
  return (
    <Badge
      variant="light"
      size="md"
      color={speakerLabelColor(speakerNumber)}
      fw={500}
      tt="none"
      my={4}
      onClick={onClick}
      style={{ userSelect: "none", cursor: onClick ? "pointer" : undefined }}
    >
      {speakerName ? speakerName : `Speaker ${speakerNumber}`}
    </Badge>
  );
});
