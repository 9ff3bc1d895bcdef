// The history file of `records` dictations, in the order the program appends them (oldest first).
export function historyFile(records) {
  const entries = {};
  const start = Date.UTC(2025, 0, 1);
  for (let i = 0; i < records; i++) {
    // About ten dictations a day over the last years, oldest first as the program appends them.
    const iso = new Date(start + i * 2.5 * 3600 * 1000).toISOString();
    const timestamp = `${iso.slice(0, 10)} ${iso.slice(11, 23)}000 UTC`;
    entries[timestamp] = {
      timestamp,
      text: "Please move the meeting with the design team to Thursday afternoon, and send the notes.",
      originalText: i % 3 ? "" : "please move the meeting with the design team to thursday afternoon and send the notes",
      textStyle: "formal",
      color: "#3b82f6",
      durationMs: 6400,
      languages: "en",
      targetApp: "Text Editor",
      restyled: i % 7 === 0,
      translated: false,
    };
  }
  return JSON.stringify(entries, null, 2);
}

