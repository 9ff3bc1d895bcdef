// The operating system the shell reports ("linux", "macos", "windows"), asked once per page.
import { useEffect, useState } from "react";
import { platform } from "../platform/os";

let cached: string | undefined;
let pending: Promise<string> | undefined;

export function getPlatformName(): Promise<string> {
  if (cached !== undefined) return Promise.resolve(cached);
  pending ??= platform().then(
    (name) => {
      cached = name;
      return name;
    },
    (error) => {
      pending = undefined;
      throw error;
    },
  );
  return pending;
}

export const isMacOS = async () => (await getPlatformName()) === "macos";
export const isWindows = async () => (await getPlatformName()) === "windows";

/** The cached answer, for rendering; undefined until the first call has been answered. */
export const knownPlatformName = () => cached;

/** Whether the window chrome should take its macOS form; false until the platform is known. */
export function useIsMacOS(): boolean {
  const [mac, setMac] = useState(() => cached === "macos");
  useEffect(() => {
    let live = true;
    getPlatformName().then(
      (name) => live && setMac(name === "macos"),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return mac;
}
