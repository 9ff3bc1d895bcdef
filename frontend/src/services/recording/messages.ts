// What the recording engine tells the user, one short sentence each (shown through the shared
// error notification).
export const Messages = {
  noOrganization: "No organization is selected. Please select an organization to start recording.",
  startFailed: "The recording could not be started.",
  pauseFailed: "The recording could not be paused, so it was stopped and kept.",
  resumeFailed: "The recording could not be resumed, so it was stopped and kept.",
  recoveryFailed: "The interrupted recording could not be continued.",
  saveFailed: "Error saving transcription.",
  saveTimedOut: "The server did not answer in time. The recording is kept: press Save to try again.",
  stopFailed: (reason: string) => `The recording could not be saved (${reason}). It is kept on this computer: press Save to try again.`,
  recordingStopped: (reason: string) => `Recording stopped: ${reason}. What was recorded is being saved.`,
  uploadRecordingFailed: "Error uploading recording.",
  uploadTimedOut: "The upload stopped making progress. The recording is kept: retry it from its page.",
  fileMissing: "The recording of this upload is no longer on this computer.",
  uploadBusy: "An upload is still running. Start recording once it has finished.",
  unreadableFile: (name: string) => `"${name}" cannot be transcribed: it is not an audio file that can be read, or it holds no audio.`,
  createRecordFailed: "Error creating transcription record.",
  saveLocallyFailed: "Error saving file locally.",
  uploadFileFailed: "Error uploading file.",
  unexpected: "An unexpected error occurred.",
} as const;
