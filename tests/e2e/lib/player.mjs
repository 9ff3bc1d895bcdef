// The recording player's bar as a user sees it: the position and duration shown, the play
// button's label, and its spinner while the sound is on its way.
export const playerState = (session) =>
  session.execute(`
    const bar = document.querySelector('[data-testid="audio-player"]');
    if (!bar) return null;
    const text = (id) => { const e = bar.querySelector('[data-testid="' + id + '"]'); return e ? e.innerText.trim() : null; };
    const button = bar.querySelector('button[aria-label="Play"], button[aria-label="Pause"]');
    return { position: text("player-position"), duration: text("player-duration"), button: button ? button.getAttribute("aria-label") : null, waiting: !!bar.querySelector('[data-testid="player-waiting"]') };`);

/** Seconds of a time shown as "1:02:05", "2:05" or "0:07"; null for none. */
export const shownSeconds = (text) => (text ? text.split(":").reduce((sum, part) => sum * 60 + Number(part), 0) : null);

/**
 * A completed transcription of the personal organization as the back-end stand-in keeps one, with
 * `tokens` over `seconds` of recording; `more` sets or overrides any other field.
 */
export const keptTranscription = ({ id, name, seconds, tokens, ...more }) => ({
  id,
  name,
  organization_id: "org-personal",
  project_id: "p-personal",
  author_id: "u1",
  created_at: "2026-03-05T14:07:00Z",
  transcription_type: "transcription",
  async_transcription_status: "completed",
  recording_duration_ms: seconds * 1000,
  tokens,
  speaker_names: {},
  parameters: {},
  tag_ids: [],
  analysis_results: [],
  ...more,
});

/** Opens a transcription's page as the program's own links do. */
export const openTranscription = (session, id) =>
  session.execute(`history.pushState({}, "", "/transcription/" + arguments[0]); dispatchEvent(new PopStateEvent("popstate")); return true;`, id);

/** Clicks Play through the driver's element click: the sound may start only from a user's gesture. */
export async function clickPlay(session) {
  const play = await session.command("POST", "/element", { using: "css selector", value: '[data-testid="audio-player"] button[aria-label="Play"]' });
  await session.command("POST", `/element/${Object.values(play)[0]}/click`, {});
}
