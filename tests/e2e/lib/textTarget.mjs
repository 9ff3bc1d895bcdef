// Another application for dictations to land in: text_target.c, a GTK window with one text
// field, built on first use next to the program under test and run as a child process. The test
// reads what its field holds and what it reads from the clipboard, as any application would.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "./wait.mjs";

const SOURCE = join(dirname(fileURLToPath(import.meta.url)), "text_target.c");

// Builds the target into `outDir` unless a build newer than the source is there.
export function buildTextTarget(outDir) {
  const binary = join(outDir, "quorel-text-target");
  if (existsSync(binary) && statSync(binary).mtimeMs >= statSync(SOURCE).mtimeMs) return binary;
  mkdirSync(outDir, { recursive: true });
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "gtk+-3.0"], { encoding: "utf8" }).trim().split(/\s+/);
  const partial = `${binary}.${process.pid}`;
  execFileSync("cc", ["-O1", "-Wall", "-Wextra", "-o", partial, SOURCE, ...flags], { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("mv", ["-f", partial, binary]);
  return binary;
}

export class TextTarget {
  static async start(binary, { title = "Quorel text target", env = process.env } = {}) {
    const child = spawn(binary, [title], { env, stdio: ["pipe", "pipe", "ignore"] });
    const target = new TextTarget(child, title);
    await waitFor("the text target's window to have the focus", () => target.focused);
    return target;
  }

  constructor(child, title) {
    this.child = child;
    this.title = title;
    this.field = "";
    // Wall-clock time of the latest change of the field, as this process received it.
    this.fieldChangedAt = 0;
    this.fieldChanges = [];
    this.focused = false;
    this.copies = 0;
    this.selections = 0;
    this.clipboardAnswers = [];
    this.primaryAnswers = [];
    this.exited = new Promise((resolve) => child.once("exit", resolve));
    let buffer = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf("\n")) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if ("field" in message) {
          this.field = message.field;
          this.fieldChangedAt = Date.now();
          this.fieldChanges.push(message.field);
        }
        if (message.focus) this.focused = true;
        if (message.copied) this.copies += 1;
        if (message.selected) this.selections += 1;
        if ("clipboard" in message) this.clipboardAnswers.push(message.clipboard);
        if ("primary" in message) this.primaryAnswers.push(message.primary);
      }
    });
  }

  #send(line) {
    this.child.stdin.write(`${line}\n`);
  }

  async clear() {
    this.#send("clear");
    await waitFor("the text target's field to be empty", () => this.field === "");
    this.fieldChanges = [];
  }

  // Puts `text` on the clipboard, owned by this window, as a user's copy would.
  async copy(text) {
    const before = this.copies;
    this.#send(`copy ${text}`);
    await waitFor("the text target to own the clipboard", () => this.copies > before);
  }

  // The clipboard's text as this window reads it (null when it holds no text).
  async readClipboard() {
    const before = this.clipboardAnswers.length;
    this.#send("read");
    await waitFor("the text target's clipboard answer", () => this.clipboardAnswers.length > before);
    return this.clipboardAnswers[before];
  }

  // Puts `text` on the PRIMARY selection, owned by this window, as highlighting it would.
  async select(text) {
    const before = this.selections;
    this.#send(`select ${text}`);
    await waitFor("the text target to own the PRIMARY selection", () => this.selections > before);
  }

  // The PRIMARY selection's text as this window reads it (null when it holds no text).
  async readPrimary() {
    const before = this.primaryAnswers.length;
    this.#send("read-primary");
    await waitFor("the text target's PRIMARY answer", () => this.primaryAnswers.length > before);
    return this.primaryAnswers[before];
  }

  async present() {
    this.focused = false;
    this.#send("present");
  }

  async stop() {
    this.child.stdin.end();
    await this.exited;
  }
}
