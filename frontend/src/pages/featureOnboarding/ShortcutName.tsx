// The stored shortcut's keys in running text ("Shift Left + Super Left").
import { Kbd } from "@mantine/core";
import { Fragment } from "react";
import { useShortcut } from "../../hooks/useShortcut";
import { getShortcutKeyLabel } from "../../services/settings/shortcut";
import { knownPlatformName } from "../../utils/platformName";

export function ShortcutName() {
  const { shortcut } = useShortcut();
  const names = [...shortcut.modifiers, ...(shortcut.key ? [shortcut.key] : [])];
  return (
    <>
      {names.map((name, i) => (
        <Fragment key={`${name}-${i}`}>
          {i > 0 && " + "}
          <Kbd>{getShortcutKeyLabel(name, knownPlatformName())}</Kbd>
        </Fragment>
      ))}
    </>
  );
}
