// Live recognition for local runs: the session's audio is piped into PocketSphinx (Debian's
// `pocketsphinx` and `pocketsphinx-en-us`), which segments it at pauses and prints each utterance
// with word times; every utterance becomes final tokens. PocketSphinx gives no partial results, so
// between utterances the client only sees progress messages.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export const DEFAULT_RECOGNISER = "pocketsphinx_continuous";
const PROGRESS_EVERY_MS = 500;
const EXIT_WAIT_MS = 20_000;
const FIN = "<fin>";

// "word start end confidence", seconds; other lines are the utterance's hypothesis text.
const WORD_LINE = /^(\S+) (\d+(?:\.\d+)?) (\d+(?:\.\d+)?) (-?\d+(?:\.\d+)?)$/;

/** The token of one word line, or null for fillers, silences and sentence marks. */
export function parseWordLine(line) {
  const m = WORD_LINE.exec(line.trim());
  if (!m) return null;
  const word = m[1].replace(/\(\d+\)$/, "");
  if (/^(<.*>|\[.*\]|\+\+.*\+\+)$/.test(word)) return null;
  return { word, start_ms: Math.round(Number(m[2]) * 1000), end_ms: Math.round(Number(m[3]) * 1000) };
}

export class LiveRecogniser {
  #session;
  #start;
  #child = null;
  #failed = false;
  #pending = []; // tokens recognised but not yet sent
  #anySent = false;
  #lastProgressMs = 0;
  #exited;
  #receivedMs = 0;
  #stopped = false;

  constructor(start, session, command = DEFAULT_RECOGNISER) {
    this.#session = session;
    this.#start = start;
    let exited;
    this.#exited = new Promise((resolve) => (exited = resolve));
    // The recogniser opens its input by name, and /dev/stdin of a Node child is a socket, which
    // cannot be opened that way (ENXIO); `cat` in between gives it a real pipe.
    const script = 'command -v "$0" >/dev/null || exit 127; cat | "$0" -infile /dev/stdin -logfn /dev/null -time yes';
    try {
      this.#child = spawn("sh", ["-c", script, command], { stdio: ["pipe", "pipe", "ignore"], detached: true });
    } catch (error) {
      this.#fail(error);
      exited();
      return;
    }
    this.#child.on("error", (error) => {
      this.#fail(error);
      exited();
    });
    // "close" comes after stdout has been read to its end.
    this.#child.on("close", (code, signal) => {
      if (code !== 0 && !this.#stopped) this.#fail(new Error(code === 127 ? `${command} not found` : `recogniser ended with ${signal ?? `code ${code}`}`));
      exited();
    });
    this.#child.stdin.on("error", () => {}); // the recogniser went away; "exit" reports it
    createInterface({ input: this.#child.stdout }).on("line", (line) => this.#line(line));
  }

  started() {}

  audio(receivedMs, chunk) {
    if (this.#failed || !this.#child) return;
    this.#receivedMs = receivedMs;
    this.#child.stdin.write(chunk);
    if (receivedMs - this.#lastProgressMs >= PROGRESS_EVERY_MS) this.#flush(false);
  }

  async finalize(receivedMs) {
    if (this.#failed || !this.#child) return;
    this.#receivedMs = receivedMs;
    this.#child.stdin.end();
    const timeout = this.#session.delay(EXIT_WAIT_MS).then(() => "timeout");
    if ((await Promise.race([this.#exited, timeout])) === "timeout") {
      this.#stopped = true;
      this.#kill();
      this.#fail(new Error("recogniser timed out"));
    }
    if (this.#failed) return;
    this.#pending.push({ text: FIN, is_final: true });
    this.#session.send({ tokens: this.#take(), total_audio_proc_ms: this.#receivedMs, finished: true });
    this.#session.finished();
  }

  stop() {
    this.#stopped = true;
    this.#kill();
  }

  #kill() {
    // The shell, `cat` and the recogniser share one process group.
    if (this.#child?.pid && this.#child.exitCode === null && this.#child.signalCode === null) {
      try {
        process.kill(-this.#child.pid, "SIGKILL");
      } catch {
        /* already gone */
      }
    }
  }

  #line(line) {
    const t = parseWordLine(line);
    if (t) {
      const token = { text: this.#anySent || this.#pending.length ? ` ${t.word}` : t.word, start_ms: t.start_ms, end_ms: t.end_ms, is_final: true };
      if (this.#start.enable_speaker_diarization !== false) token.speaker = "1";
      if (this.#start.enable_language_identification !== false) token.language = "en";
      this.#pending.push(token);
    } else if (line.trim() && this.#pending.length) {
      // A hypothesis line starts the next utterance: send what the last one recognised.
      this.#flush(true);
    }
    if (/^<\/s> /.test(line.trim())) this.#flush(true);
  }

  #take() {
    const tokens = this.#pending;
    this.#pending = [];
    if (tokens.length) this.#anySent = true;
    return tokens;
  }

  #flush(onlyWithTokens) {
    if (this.#failed || (onlyWithTokens && !this.#pending.length)) return;
    this.#lastProgressMs = this.#receivedMs;
    this.#session.send({ tokens: this.#take(), total_audio_proc_ms: this.#receivedMs });
  }

  #fail(error) {
    if (this.#failed) return;
    this.#failed = true;
    this.#session.fail(500, `Speech recogniser unavailable: ${error.message}`);
  }
}
