// The full form's controls: at once when their code is in (the main layout's code waits for it),
// otherwise fetched and shown when they arrive.
import { useEffect, useState } from "react";

export type FullControls = typeof import("./fullControls");

let loaded: FullControls | null = null;

/** Fetches the full form's controls (once). */
export function loadFullControls(): Promise<FullControls> {
  return import("./fullControls").then((controls) => (loaded = controls));
}

export function useFullControls(wanted: boolean): FullControls | null {
  const [controls, setControls] = useState(() => loaded);
  useEffect(() => {
    if (!wanted || controls) return;
    let live = true;
    loadFullControls().then(
      (arrived) => live && setControls(() => arrived),
      (error: unknown) => console.error("[TitleBar] The title bar's controls did not load:", error),
    );
    return () => {
      live = false;
    };
  }, [wanted, controls]);
  return controls;
}
