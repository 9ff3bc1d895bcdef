// Size of what a window downloads before its first screen: the script and stylesheets its page
// loads (and the modules it preloads or imports statically), gzip-compressed. Run after a build:
//   npm run build && node bench/initial-bundle.mjs
//   node bench/initial-bundle.mjs --page overlay.html        the overlay window's page
//   node bench/initial-bundle.mjs --lazy OverlayView          plus a chunk the page imports at once
//   node bench/initial-bundle.mjs --dist DIR                  another build's output
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";

// The overlay page held 334 KB when it loaded the whole application entry.
const TARGET_KB = { "index.html": 400, "overlay.html": 250 };
const { values } = parseArgs({
  options: {
    page: { type: "string", default: "index.html" },
    lazy: { type: "string", multiple: true, default: [] },
    dist: { type: "string", default: join(dirname(fileURLToPath(import.meta.url)), "..", "dist") },
  },
});
const dist = values.dist;
const html = readFileSync(join(dist, values.page), "utf8");
const files = new Set([...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]));
// Chunks named on the command line (a lazily imported view the page shows at once).
for (const name of values.lazy) {
  const match = [...readFileSync(join(dist, [...files].find((f) => f.endsWith(".js")) ?? ""), "utf8").matchAll(/"\.?\/?(?:assets\/)?([^"]+\.js)"/g)]
    .map((m) => m[1])
    .find((f) => f.startsWith(`${name}-`));
  if (!match) throw new Error(`no chunk named ${name} in the page's entry`);
  files.add(`/assets/${match}`);
}
// The static imports of every script, as the browser follows them.
for (const file of files) {
  if (!file.endsWith(".js")) continue;
  const text = readFileSync(join(dist, file), "utf8");
  for (const m of text.matchAll(/(?:^|[;}\s])import\s*(?:[\w$*{},\s]+from\s*)?"\.\/([^"]+\.(?:js|css))"/g)) {
    const dep = `/assets/${m[1]}`;
    if (existsSync(join(dist, dep))) files.add(dep);
  }
}

let total = 0;
for (const file of files) {
  const bytes = readFileSync(join(dist, file));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${file}: ${(bytes.length / 1024).toFixed(1)} KB, gzip ${(gz / 1024).toFixed(1)} KB`);
}
const target = TARGET_KB[values.page] ?? TARGET_KB["index.html"];
console.log(`${values.page}${values.lazy.length ? ` + ${values.lazy.join(", ")}` : ""}: initial JavaScript and CSS, gzip: ${(total / 1024).toFixed(1)} KB (target under ${target} KB)`);
process.exitCode = total / 1024 < target ? 0 : 1;
