// Pieces the page benchmarks share for their floors: the same content measured in the same page
// of the real program, without the framework's work.

// Page-script source of `bridgeGet(url, headers)`: a GET through the shell's native HTTP facility,
// the same channel the page's own requests take (request, head, body in base64 chunks over a
// bridge channel), answering the parsed JSON. Nothing of the page's request layer, cache or store.
export const BRIDGE_GET = `async function bridgeGet(url, headers) {
  const bridge = window.__QUOREL__;
  const rid = await bridge.invoke("plugin:http|fetch", { method: "GET", url, headers: Object.entries(headers), body: null, connectTimeout: null });
  await bridge.invoke("plugin:http|fetch_send", { rid });
  const parts = [];
  await new Promise((resolve, reject) => {
    const channel = bridge.registerChannel((message) => {
      if ("data" in message) return void parts.push(message.data);
      bridge.unregisterChannel(channel);
      if ("end" in message) resolve();
      else reject(new Error(message.error));
    });
    bridge.invoke("plugin:http|fetch_read_body", { rid, onChunk: { __quorelChannel: channel } }).catch(reject);
  });
  const binary = parts.map((part) => atob(part)).join("");
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return JSON.parse(new TextDecoder().decode(bytes));
}`;

/** The absolute URL (with `extra` query parameters) and headers of a request the stand-in recorded. */
export function replayOf(backend, request, extra = {}) {
  const url = new URL(`${request.path}?${request.query}`, backend.origins[request.origin]);
  for (const [k, v] of Object.entries(extra)) url.searchParams.set(k, v);
  return { url: url.href, headers: request.headers };
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];

/** One line: the program's and the floor's min / median / max, and the ratio of the medians. */
export function sideBySide(label, program, floor, unit = "ms") {
  const f = (xs) => {
    const s = sorted(xs);
    return `${median(s).toFixed(1)} (${s[0].toFixed(1)}–${s[s.length - 1].toFixed(1)})`;
  };
  const ratio = median(floor) > 0 ? (median(program) / median(floor)).toFixed(2) : "—";
  return `${label.padEnd(34)} ${f(program).padStart(24)} ${unit}   floor ${f(floor).padStart(24)} ${unit}   ratio ${ratio}`;
}
