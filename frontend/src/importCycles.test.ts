// The modules of the page import each other without a circle: a circle makes the order in which
// modules start depend on which one is loaded first, and let the request layer reach back into
// the store's modules (the sign-out on a 401 once did).
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { expect, it } from "vitest";

const ROOT = resolve(__dirname);

function sources(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name !== "test") sources(path, out);
    } else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith(".d.ts")) out.push(path);
  }
  return out;
}

function resolveImport(from: string, spec: string): string | null {
  const base = resolve(dirname(from), spec);
  return [`${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")].find(existsSync) ?? null;
}

/** Relative imports that run at load: type-only imports and dynamic import() are left out. */
function loadImports(path: string): string[] {
  const text = readFileSync(path, "utf8");
  const found: string[] = [];
  for (const [, what, spec] of text.matchAll(/^(?:import|export)\s+(?!type\b)([^;]*?)\s+from\s+"(\.[^"]+)"/gms)) {
    const onlyTypes = /^\{[^}]*\}$/s.test(what.trim()) && what.replace(/[{}]/g, "").split(",").every((part) => !part.trim() || /^type\s/.test(part.trim()));
    if (!onlyTypes) found.push(spec);
  }
  for (const [, spec] of text.matchAll(/^import\s+"(\.[^"]+)"/gm)) found.push(spec);
  return found.map((spec) => resolveImport(path, spec)).filter((p): p is string => p !== null);
}

it("has no import circle among the page's modules", () => {
  const graph = new Map(sources(ROOT).map((path) => [path, loadImports(path)]));
  const state = new Map<string, "open" | "done">();
  const stack: string[] = [];
  const circles: string[] = [];
  const visit = (path: string) => {
    state.set(path, "open");
    stack.push(path);
    for (const next of graph.get(path) ?? []) {
      if (state.get(next) === "open") circles.push([...stack.slice(stack.indexOf(next)), next].map((p) => relative(ROOT, p)).join(" → "));
      else if (!state.has(next)) visit(next);
    }
    stack.pop();
    state.set(path, "done");
  };
  for (const path of graph.keys()) if (!state.has(path)) visit(path);
  expect(graph.size).toBeGreaterThan(100);
  expect(circles).toEqual([]);
});
