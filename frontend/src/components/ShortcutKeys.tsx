// The stored dictation shortcut as small key caps, named as it is registered, for running text
// (the help page, the feature onboardings); read again whenever the shortcut changes.
import { Group, Kbd, Skeleton } from "@mantine/core";
import { useEffect, useState } from "react";
import { useShortcut } from "../hooks/useShortcut";
import { getShortcutKeyLabel, shownShortcutNames } from "../services/settings/shortcut";
import { getPlatformName, knownPlatformName } from "../utils/platformName";

function usePlatformName(): string | undefined {
  const [name, setName] = useState(knownPlatformName);
  useEffect(() => {
    let live = true;
    getPlatformName().then(
      (known) => live && setName(known),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return name;
}

export function ShortcutKeys() {
  const { shortcut, isLoading } = useShortcut();
  const platform = usePlatformName();
  // Named as the native side registers it: a hot key shows its modifiers without sides.
  const names = shownShortcutNames(shortcut);
  return (
    <Skeleton visible={isLoading} width="auto" display="inline-block" style={{ verticalAlign: "middle" }}>
      <Group
        component="span"
        gap={4}
        wrap="nowrap"
        display="inline-flex"
        aria-label="Dictation shortcut"
        style={{ opacity: isLoading ? 0 : 1, transition: "opacity 0.3s" }}
      >
        {names.map((name, i) => (
          <Kbd key={`${name}-${i}`} size="sm">
            {getShortcutKeyLabel(name, platform)}
          </Kbd>
        ))}
      </Group>
    </Skeleton>
  );
}
