// React's scheduler runs its work in tasks of their own; it posts them through `setImmediate` when
// there is one, otherwise through a MessageChannel. In this WebKit every message between two
// ports goes through the network process, even between two ports of one page, so each React
// update woke that process several times (about 25 wake-ups of it per slide change of the sign-in
// screen). A message the window posts to itself stays in the web process. This module is imported
// before React so that the scheduler finds `setImmediate`; nothing else in the page reads it.

type Task = () => void;

const queue: Task[] = [];
// Only messages carrying this exact string run tasks; any other message is left alone.
const TASK_MESSAGE = `quorel-task-${Math.random().toString(36).slice(2)}`;

function runPosted(event: MessageEvent): void {
  if (event.data !== TASK_MESSAGE) return;
  event.stopImmediatePropagation();
  const task = queue.shift();
  task?.();
}

/** Runs `task` in a task of its own after the current one, in the order posted. */
export function postTask(task: Task): void {
  queue.push(task);
  window.postMessage(TASK_MESSAGE, "*");
}

/** Gives the page `postTask` as its `setImmediate`, unless it has one already. */
export function installTaskQueue(): void {
  const page = globalThis as { setImmediate?: unknown };
  if (typeof page.setImmediate !== "function") page.setImmediate = postTask;
}

window.addEventListener("message", runPosted);
installTaskQueue();
