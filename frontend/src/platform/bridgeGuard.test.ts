// Only platform/ may touch the shell's injected object; everything else goes through its wrappers.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { expect, it } from "vitest";

const SRC = join(__dirname, "..");
const PLATFORM = join(SRC, "platform");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return path === PLATFORM ? [] : sourceFiles(path);
    return /\.(ts|tsx|js|jsx)$/.test(name) ? [path] : [];
  });
}

it("no module outside platform/ mentions the injected bridge object", () => {
  const marker = ["__QUO", "REL__"].join("");
  const offenders = sourceFiles(SRC)
    .filter((file) => readFileSync(file, "utf8").includes(marker))
    .map((file) => relative(SRC, file));
  expect(offenders).toEqual([]);
});
