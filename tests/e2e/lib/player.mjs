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
