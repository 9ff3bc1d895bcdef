// Scripted recognition: the text a session "recognises" is given by a script, revealed word by word
// as audio arrives, so tests know exactly which tokens to expect.
//
// Script fields (all optional):
//   text                  words recognised, in order ("Hello world." by default)
//   msPerToken            one more word recognised per this many ms of received audio (250)
//   speakers              speaker labels, one per sentence, cycled (["1"])
//   language              language code of the speech ("en")
//   translation           {text, language}: the translated text, used when the start message asks
//                         for translation and `language` differs from the target
//   finalTokensDelayMs    delay before answering the end-of-audio frame at all (0)
//   finishedDelayMs       delay between the last tokens and the `finished` message (0)
//   finishedWithTokens    send the last tokens and `finished` in one message (false)
//   closeWithoutFinished  after the last tokens, close the connection without `finished` (false)
//   error                 {afterAudioMs, code, message}: report an error once that much audio came
//   stallAfterAudioMs     stop processing after that much audio: no tokens, no progress, no answer
//                         to the end-of-audio frame
//   nonJsonFrames         send a text frame that is not JSON before every message (false)
//   dropAfterAudioMs      drop the TCP connection (no close frame) once that much audio came
export const DEFAULT_SCRIPT = Object.freeze({ text: "Hello world.", msPerToken: 250, speakers: ["1"], language: "en" });

const FIN = "<fin>";
const END = "<end>";

function words(text) {
  return String(text ?? "")
    .split(/\s+/)
    .filter(Boolean);
}

const endsSentence = (word) => /[.!?]$/.test(word);

/**
 * Builds the session's tokens in emission order. Each token carries `release`, the index of the
 * source word whose recognition makes it final; `source` tokens can also be shown non-final.
 */
export function plannedTokens(script, start) {
  const msPerToken = Math.max(1, Number(script.msPerToken ?? DEFAULT_SCRIPT.msPerToken));
  const speakers = script.speakers?.length ? script.speakers.map(String) : DEFAULT_SCRIPT.speakers;
  const language = script.language ?? DEFAULT_SCRIPT.language;
  const diarize = start.enable_speaker_diarization !== false;
  const identify = start.enable_language_identification !== false;
  const endpoints = start.enable_endpoint_detection === true;
  // Two-way translation goes both ways: speech in language B is translated into language A.
  const pair = start.translation?.type === "two_way" ? start.translation : null;
  const target = start.translation?.type === "one_way" ? start.translation.target_language : pair ? (language === pair.language_b ? pair.language_a : pair.language_b) : null;
  const translating = Boolean(start.translation) && target !== language;

  const source = words(script.text ?? DEFAULT_SCRIPT.text);
  const translated = translating ? words(script.translation?.text ?? `[${target}] ${source.join(" ")}`) : [];
  const translatedLanguage = script.translation?.language ?? target;

  const planned = [];
  let sentence = 0;
  let translatedNext = 0;
  source.forEach((word, i) => {
    const token = {
      text: i === 0 ? word : ` ${word}`,
      start_ms: i * msPerToken,
      end_ms: (i + 1) * msPerToken - 10,
    };
    if (diarize) token.speaker = speakers[sentence % speakers.length];
    if (identify) token.language = language;
    if (start.translation) token.translation_status = translating ? "original" : "none";
    planned.push({ token, release: i, source: true });
    // Translated words become final in proportion to the source words recognised so far.
    const due = Math.round(((i + 1) * translated.length) / source.length);
    for (; translatedNext < due; translatedNext++) {
      const t = { text: translatedNext === 0 ? translated[0] : ` ${translated[translatedNext]}`, start_ms: token.start_ms, end_ms: token.end_ms, translation_status: "translation", source_language: language };
      if (diarize) t.speaker = token.speaker;
      if (identify) t.language = translatedLanguage;
      planned.push({ token: t, release: i, source: false });
    }
    if (endsSentence(word)) {
      if (endpoints) planned.push({ token: { text: END, is_final: true }, release: i, source: false });
      sentence++;
    }
  });
  return { planned, sourceCount: source.length, msPerToken };
}

/** The scripted recogniser of one session; `send` delivers a message object to the client. */
export class ScriptedRecogniser {
  #script;
  #plan;
  #sentFinal = 0; // planned tokens already sent as final
  #stalled = false;
  #errorSent = false;
  #processedMs = 0;
  #session;

  constructor(script, start, session) {
    this.#script = { ...DEFAULT_SCRIPT, ...script };
    this.#plan = plannedTokens(this.#script, start);
    this.#session = session;
  }

  /** Called right after the start message was accepted. */
  started() {
    this.#checkFaults(0);
  }

  audio(receivedMs) {
    if (this.#stalled || this.#errorSent) return;
    const stallAt = this.#script.stallAfterAudioMs;
    if (typeof stallAt === "number" && receivedMs >= stallAt) {
      this.#stalled = true;
      return;
    }
    if (this.#checkFaults(receivedMs)) return;
    this.#processedMs = receivedMs;
    const revealed = Math.min(this.#plan.sourceCount, Math.floor(receivedMs / this.#plan.msPerToken));
    // Every recognised word but the newest is final; the newest is still being heard.
    const finals = this.#takeFinals((p) => p.release < revealed - 1);
    const current = this.#plan.planned.find((p) => p.source && p.release === revealed - 1);
    const nonFinal = current && revealed > 0 ? [{ ...current.token, is_final: false }] : [];
    this.#session.send({ tokens: [...finals, ...nonFinal], total_audio_proc_ms: this.#processedMs });
  }

  /** The end-of-audio frame: the remaining words become final, then `finished`. */
  async finalize(receivedMs) {
    if (this.#stalled || this.#errorSent) return;
    const s = this.#script;
    if (s.finalTokensDelayMs) await this.#session.delay(s.finalTokensDelayMs);
    this.#processedMs = receivedMs;
    const tokens = [...this.#takeFinals(() => true), { text: FIN, is_final: true }];
    if (s.finishedWithTokens) {
      this.#session.send({ tokens, total_audio_proc_ms: this.#processedMs, finished: true });
      this.#session.finished();
      return;
    }
    this.#session.send({ tokens, total_audio_proc_ms: this.#processedMs });
    if (s.closeWithoutFinished) {
      this.#session.closeWithoutFinished();
      return;
    }
    if (s.finishedDelayMs) await this.#session.delay(s.finishedDelayMs);
    this.#session.send({ tokens: [], total_audio_proc_ms: this.#processedMs, finished: true });
    this.#session.finished();
  }

  stop() {}

  #takeFinals(due) {
    const out = [];
    while (this.#sentFinal < this.#plan.planned.length && due(this.#plan.planned[this.#sentFinal])) {
      out.push({ ...this.#plan.planned[this.#sentFinal].token, is_final: true });
      this.#sentFinal++;
    }
    return out;
  }

  // Returns true when the session ended because of a scripted fault.
  #checkFaults(receivedMs) {
    const s = this.#script;
    if (typeof s.dropAfterAudioMs === "number" && receivedMs >= s.dropAfterAudioMs) {
      this.#errorSent = true;
      this.#session.drop();
      return true;
    }
    if (s.error && receivedMs >= (s.error.afterAudioMs ?? 0)) {
      this.#errorSent = true;
      this.#session.fail(s.error.code ?? 500, s.error.message ?? "Scripted recognition error");
      return true;
    }
    return false;
  }
}
