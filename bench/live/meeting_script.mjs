// The words of a long meeting for the recognition stand-in's scripted mode: sentences of 12 to 20
// ordinary words, one speaker per sentence in turn, as many as `minutes` of speech at one word
// per `msPerToken` need (with room to spare), always the same for the same length.

const WORDS = (
  "the team agreed to move budget review meeting on thursday afternoon because design notes were late again and " +
  "everyone wanted more time with figures from last quarter so we will send summary to customers after lunch " +
  "while marketing prepares new slides about launch plan schedule risks support tickets release date product " +
  "feedback hiring office travel training contract partners roadmap metrics numbers questions answers"
).split(" ");

// A small linear congruential generator: the same text every run.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** A script for `minutes` of speech: {text, msPerToken, speakers}. */
export function meetingScript(minutes, { msPerToken = 250, speakers = ["1", "2", "3"] } = {}) {
  const needed = Math.ceil((minutes * 60_000) / msPerToken * 1.2) + 200;
  const next = generator(20261218);
  const sentences = [];
  let count = 0;
  while (count < needed) {
    const length = 12 + Math.floor(next() * 9);
    const words = Array.from({ length }, () => WORDS[Math.floor(next() * WORDS.length)]);
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    sentences.push(`${words.join(" ")}.`);
    count += length;
  }
  return { text: sentences.join(" "), msPerToken, speakers };
}

/** What the speech says once a killed program is back: words the meeting never used. */
export const AFTER_RESTART = { text: "Resumed afterwards zebra quartz violet harbour lantern. Resumed afterwards zebra quartz violet harbour lantern.", msPerToken: 250, speakers: ["1"] };
