// Deleting a kept transcription: the record on the back end first, the local recording file only
// once the back end has agreed. A refused or failed delete keeps both, so the user can still play
// the recording of a record that still exists and try again. One road for every screen.
import { useCallback, useState } from "react";
import { notifyError, notifySuccess } from "../../components/notifications";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { useDeleteTranscriptionMutation } from "../api/regionalApi";

export const DELETE_FAILED_MESSAGE = "Couldn't delete recording. Please try again later.";
export const DELETE_DONE_MESSAGE = "Successfully deleted the recording.";
export const LOCAL_FILE_LEFT_MESSAGE = "The transcription was deleted, but its audio file could not be removed from this computer.";

export interface DeleteSteps {
  /** Deletes the record on the back end; rejects when the back end refuses or cannot be reached. */
  removeRecord: (id: string) => Promise<unknown>;
  /** Removes the local recording file (a missing file is not an error). */
  removeRecording?: (id: string) => Promise<unknown>;
}

const removeLocalRecording = (id: string) => invokeCommand(IpcCommand.DELETE_RECORDING, { id });

/** Runs the delete and tells the user how it went; true when the record is gone. */
export async function deleteTranscriptionAndRecording(id: string, { removeRecord, removeRecording = removeLocalRecording }: DeleteSteps): Promise<boolean> {
  try {
    await removeRecord(id);
  } catch (error) {
    console.error("[Transcriptions] Delete refused:", error);
    notifyError(DELETE_FAILED_MESSAGE);
    return false;
  }
  try {
    await removeRecording(id);
  } catch (error) {
    // The record is gone; only the local copy is left behind: say exactly that.
    console.error("[Transcriptions] Local recording not removed:", error);
    notifyError(LOCAL_FILE_LEFT_MESSAGE);
    return true;
  }
  notifySuccess(DELETE_DONE_MESSAGE);
  return true;
}

/** The delete of the list, the project page and the detail page. */
export function useDeleteTranscription(): { deleteTranscription: (id: string) => Promise<boolean>; isDeleting: boolean } {
  const [trigger] = useDeleteTranscriptionMutation();
  const [pending, setPending] = useState(0);
  const deleteTranscription = useCallback(
    async (id: string) => {
      setPending((n) => n + 1);
      try {
        return await deleteTranscriptionAndRecording(id, { removeRecord: (recordId) => trigger(recordId).unwrap() });
      } finally {
        setPending((n) => n - 1);
      }
    },
    [trigger],
  );
  return { deleteTranscription, isDeleting: pending > 0 };
}
