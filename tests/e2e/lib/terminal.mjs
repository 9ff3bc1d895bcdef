// A real terminal for dictations to land in, as a user's shell would receive them: xterm, or
// xfce4-terminal (VTE). Inside it a small reader puts the tty in raw mode (no line editing, no
// echo) and writes every byte the terminal sends it to a file, so the test sees exactly what
// reached the program in the terminal.
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./wait.mjs";
import { activeWindow, windowsNamed } from "./x11.mjs";

// The command line that opens each terminal with `title` and runs `script` in it.
const COMMANDS = {
  xterm: (title, script) => ["xterm", ["-title", title, "-e", "sh", script]],
  "xfce4-terminal": (title, script) => ["xfce4-terminal", ["--disable-server", "--title", title, "-x", "sh", script]],
};

export class Terminal {
  // Opens the terminal, waits until its reader reads and its window is the active one.
  static async start(kind, { dir, env = process.env }) {
    const title = `Quorel ${kind} target`;
    const output = join(dir, `${kind}.bytes`);
    const ready = join(dir, `${kind}.ready`);
    const script = join(dir, `${kind}.sh`);
    writeFileSync(
      script,
      `exec 3>'${output}'\nstty raw -echo || exit 1\n: > '${ready}'\nexec cat >&3\n`,
    );
    const [program, args] = COMMANDS[kind](title, script);
    const child = spawn(program, args, { env, stdio: "ignore" });
    const terminal = new Terminal(kind, child, output);
    try {
      await waitFor(`${kind}'s reader to start`, () => existsSync(ready));
      terminal.window = await waitFor(`${kind}'s window`, () => windowsNamed(title)[0]);
      await terminal.activate();
    } catch (error) {
      await terminal.stop();
      throw error;
    }
    return terminal;
  }

  constructor(kind, child, output) {
    this.kind = kind;
    this.child = child;
    this.output = output;
    this.exited = new Promise((resolve) => child.once("exit", resolve));
  }

  // What the program in the terminal received so far.
  received() {
    return existsSync(this.output) ? readFileSync(this.output, "utf8") : "";
  }

  async activate() {
    spawn("xdotool", ["windowactivate", this.window], { stdio: "ignore" });
    await waitFor(`${this.kind} to be the active window`, () => activeWindow() === this.window);
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill("SIGTERM");
    await this.exited;
  }
}
