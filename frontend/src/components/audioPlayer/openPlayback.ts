// Opens a kept recording for the player, the kind of playback chosen by the file's head: a WAV
// file ("RIFF" … "WAVE") is read by ranges near the position (RecordingPlayback); anything else is
// a compressed file played whole by a media element (ElementPlayback). The head read here is the
// one either kind would read first, so opening costs no extra read.
import { isWavHead, parseWavLayout, readRecordingHead } from "../../platform/recordings";
import { ElementPlayback } from "./elementPlayback";
import type { Playback } from "./playback";
import { RecordingPlayback } from "./recordingPlayback";

/** `filePath`: the recording's file on this computer (its decoded length is asked for by path). */
export async function openPlayback(recordingId: string, filePath: string, signal?: AbortSignal): Promise<Playback> {
  const head = await readRecordingHead(recordingId, signal);
  if (isWavHead(head.bytes)) return new RecordingPlayback(recordingId, parseWavLayout(head.bytes, head.size));
  return new ElementPlayback(recordingId, filePath, head);
}
