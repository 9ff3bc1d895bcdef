// The recordings' format: 16 kHz mono 16-bit PCM in a WAV file.
import { closeSync, openSync, writeSync } from "node:fs";

export const WAV_RATE = 16000;

/** The 44-byte header of such a file whose samples take `dataBytes`. */
export function wavHeader(dataBytes) {
  const head = Buffer.alloc(44);
  head.write("RIFF", 0);
  head.writeUInt32LE(36 + dataBytes, 4);
  head.write("WAVEfmt ", 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(WAV_RATE, 24);
  head.writeUInt32LE(WAV_RATE * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write("data", 36);
  head.writeUInt32LE(dataBytes, 40);
  return head;
}

/**
 * Writes a WAV file of `seconds` seconds, each the same `sampleAt(i)` for i over one second's
 * samples (a value in -32768..32767), a second at a time: an hour-long file never sits in memory.
 */
export function writeRepeatedWav(path, seconds, sampleAt) {
  const second = Buffer.alloc(WAV_RATE * 2);
  for (let i = 0; i < WAV_RATE; i++) second.writeInt16LE(Math.round(sampleAt(i)), i * 2);
  const fd = openSync(path, "w");
  try {
    writeSync(fd, wavHeader(WAV_RATE * 2 * seconds));
    for (let s = 0; s < seconds; s++) writeSync(fd, second);
  } finally {
    closeSync(fd);
  }
}
