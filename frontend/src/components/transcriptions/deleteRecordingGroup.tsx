// The row menus' last group: deleting a recording, behind its confirmation. Shared by every list
// of transcriptions so the words and the rule (viewers cannot delete) stay the same.
import { IconTrash } from "@tabler/icons-react";
import type { TranscriptionRecord } from "../../services/api/types";
import { palette } from "../../utils/palette";
import type { ActionGroup } from "../ActionMenu";

export function deleteRecordingGroup(isViewer: boolean, deleteTranscription: (id: string) => unknown): ActionGroup<TranscriptionRecord> {
  return {
    label: "Danger zone",
    items: [
      {
        label: "Delete recording",
        danger: true,
        show: !isViewer,
        leftSection: <IconTrash size={16} color={palette.error[500]} />,
        confirmTitle: "Are you sure you want to delete this recording?",
        confirmDescription: "This action can't be undone",
        onConfirm: (r) => deleteTranscription(r.id),
      },
    ],
  };
}
