// Size of what the main window downloads before its first screen: the script and stylesheets
// that dist/index.html loads (and the modules it preloads), gzip-compressed. Run after a build:
//   npm run build && node bench/initial-bundle.mjs
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const TARGET_KB = 400;
const dist = join(dirname(fileURLToPath(import.meta.url)), "..", "dist");
const html = readFileSync(join(dist, "index.html"), "utf8");
const files = [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);

let total = 0;
for (const file of files) {
  const bytes = readFileSync(join(dist, file));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${file}: ${(bytes.length / 1024).toFixed(1)} KB, gzip ${(gz / 1024).toFixed(1)} KB`);
}
console.log(`initial JavaScript and CSS, gzip: ${(total / 1024).toFixed(1)} KB (target under ${TARGET_KB} KB)`);
process.exitCode = total / 1024 < TARGET_KB ? 0 : 1;
