import type { TranscriptionRecord } from "../../services/api/types";

/** The server has yet to finish the record's final transcription (not started yet, or running). */
export const isProcessing = (record: Partial<Pick<TranscriptionRecord, "async_transcription_status">> | undefined): boolean =>
  record?.async_transcription_status === "not_started" || record?.async_transcription_status === "pending";
