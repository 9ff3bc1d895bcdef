// Copies the Inter faces (400-700) from Debian's fonts-inter package into public/fonts before a
// build, so the font files are served with the front end without being kept in the repository.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SOURCE = "/usr/share/fonts/opentype/inter";
const FACES = ["Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"];
const target = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "fonts");

mkdirSync(target, { recursive: true });
const missing = FACES.filter((face) => !existsSync(join(SOURCE, face)));
if (missing.length) {
  console.warn(`copy-fonts: ${missing.join(", ")} not found in ${SOURCE} (install fonts-inter); the page falls back to system fonts`);
}
for (const face of FACES.filter((f) => !missing.includes(f))) copyFileSync(join(SOURCE, face), join(target, face));
