// The candidate not taken, measured as the player's would be (see player.mjs): the page's media
// element playing the 3-hour recording from a loopback HTTP listener (127.0.0.1, an unguessable
// per-run token in the path, byte ranges, Access-Control-Allow-Origin "*"), which WebKitGTK's
// media player can read where it cannot read a custom scheme. The listener here is Node's; the
// figures are WebKit's media pipeline over HTTP.
//   click → first sound   an element made at page open (preload "metadata", its metadata loaded),
//                          a real click on a button whose handler calls play()
//   seek                  paused, currentTime := a random spot, then the click
//   memory                the web processes' RSS growth while it plays for PLAY_S seconds
// The program's pages allow media only from itself, "stream:" and "blob:"; this measurement needs
// a build whose content policy also allows "http://127.0.0.1:*" for media (by hand, in
// src/content_security_policy.cpp; not kept).
//   QUOREL_BINARY=… scripts/with-desktop node bench/player/loopback_candidate.mjs [RUNS]
import { randomBytes } from "node:crypto";
import { closeSync, mkdirSync, openSync, readFileSync, readSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { startSignedInProgram } from "../../tests/e2e/lib/program.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { WAV_RATE, writeRepeatedWav } from "../../tests/e2e/lib/wav.mjs";
import { residentKb, webProcesses } from "../lib/proc.mjs";
import { listenToOutput } from "../lib/sound_output.mjs";

const runs = Number(process.argv[2] ?? 2);
const PLAY_S = Number(process.env.PLAY_S ?? 30);
const SECONDS = 3 * 3600;

// Tones changing every quarter second.
const tones = (i) => 9000 * Math.sin((2 * Math.PI * (220 + 60 * Math.floor(i / 4000)) * i) / WAV_RATE);


const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
let fx;
const webRssMb = () => residentKb(webProcesses(fx.home.root)) / 1024;

const rows = { metadata: [], first: [], seek: [], grow: [], served: [] };
let server;
try {
  fx = await startSignedInProgram({ binary: process.env.QUOREL_BINARY });
  const { session } = fx;
  await session.command("POST", "/timeouts", { script: 60000 });
  mkdirSync(join(fx.data, "recordings"), { recursive: true });
  const file = join(fx.data, "recordings", "three-hours.wav");
  writeRepeatedWav(file, SECONDS, tones);
  const size = statSync(file).size;
  const token = randomBytes(24).toString("hex");
  let served = 0;
  server = createServer((req, res) => {
    if (req.url !== `/${token}/three-hours`) return void res.writeHead(404).end();
    const match = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? "");
    const first = match ? Number(match[1]) : 0;
    const last = match && match[2] ? Math.min(Number(match[2]), size - 1) : size - 1;
    res.writeHead(match ? 206 : 200, { "Content-Type": "audio/wav", "Accept-Ranges": "bytes", "Content-Length": last - first + 1, "Access-Control-Allow-Origin": "*", ...(match ? { "Content-Range": `bytes ${first}-${last}/${size}` } : {}) });
    const fd = openSync(file, "r");
    const buffer = Buffer.alloc(65536);
    let at = first;
    const pump = () => {
      while (at <= last) {
        const n = readSync(fd, buffer, 0, Math.min(buffer.length, last - at + 1), at);
        at += n;
        served += n;
        if (!res.write(buffer.subarray(0, n))) return void res.once("drain", pump);
      }
      closeSync(fd);
      res.end();
    };
    res.on("close", () => { at = last + 1; });
    pump();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/${token}/three-hours`;
  const ear = listenToOutput();
  for (let run = 0; run < runs; run++) {
    const t0 = Date.now();
    await session.executeAsync(`
      const [url, done] = arguments;
      const audio = new Audio(); audio.preload = "metadata"; audio.src = url;
      const button = document.createElement("button"); button.id = "bench-candidate"; button.textContent = "candidate";
      button.style.cssText = "position:fixed;top:0;left:0;z-index:100000";
      button.onclick = () => audio.play();
      document.body.append(button); window.__candidate = audio;
      audio.addEventListener("loadedmetadata", () => done(audio.duration), { once: true });
      audio.addEventListener("error", () => done("error " + (audio.error && audio.error.code)), { once: true });`, url).then((d) => {
      if (typeof d !== "number") throw new Error(`the candidate did not load: ${d}`);
    });
    rows.metadata.push(Date.now() - t0);
    const button = Object.values(await session.command("POST", "/element", { using: "css selector", value: "#bench-candidate" }))[0];
    const click = async () => {
      const t = Date.now();
      await session.command("POST", `/element/${button}/click`, {});
      return t;
    };
    await ear.silence();
    served = 0;
    let t = await click();
    rows.first.push((await ear.firstSoundAfter(t)) - t);
    const playing = webRssMb();
    await sleep(PLAY_S * 1000);
    rows.grow.push(webRssMb() - playing);
    rows.served.push(served / 1e6);
    for (let s = 0; s < 3; s++) {
      await session.execute(`window.__candidate.pause(); window.__candidate.currentTime = arguments[0]; return true;`, Math.floor(SECONDS * (0.05 + Math.random() * 0.9)));
      await ear.silence();
      await sleep(300);
      t = await click();
      rows.seek.push((await ear.firstSoundAfter(t)) - t);
      await sleep(1000);
    }
    await session.execute(`window.__candidate.pause(); window.__candidate.removeAttribute("src"); window.__candidate.load(); document.getElementById("bench-candidate").remove(); return true;`);
  }
  ear.stop();
  const line = (label, xs, unit = "ms") => console.log(`${label.padEnd(36)} median ${median(xs).toFixed(1)} ${unit} (${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`);
  console.log(`load average ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}; ${runs} runs`);
  line("loopback: element made → metadata", rows.metadata);
  line("loopback: click → first sound", rows.first);
  line("loopback: seek anywhere, Play → sound", rows.seek);
  line(`loopback: web RSS growth, ${PLAY_S} s play`, rows.grow, "MB");
  line(`loopback: bytes served during the play`, rows.served, "MB");
} finally {
  server?.close();
  await fx?.stop();
}
