// The stored dictation shortcut as keycaps that grow and light up while it is held.
import { Group, Text } from "@mantine/core";
import { Fragment } from "react";
import { useShortcut } from "../hooks/useShortcut";
import { useShortcutPressed } from "../hooks/useShortcutPressed";
import { getShortcutKeyLabel } from "../services/settings/shortcut";
import { palette } from "../utils/palette";
import { knownPlatformName } from "../utils/platformName";

function Keycap({ label, held }: { label: string; held: boolean }) {
  return (
    <div
      data-testid="keycap"
      data-held={held}
      style={{
        minWidth: 64,
        height: 64,
        padding: "0 12px",
        borderRadius: 12,
        background: "#f1f1f1",
        color: "#888",
        fontSize: 20,
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        transform: held ? "scale(1.1)" : "scale(1)",
        outline: `2px solid ${held ? palette.success[500] : "transparent"}`,
        outlineOffset: 2,
        transition: "transform 0.2s, outline-color 0.2s",
      }}
    >
      {label}
    </div>
  );
}

export function ShortcutKeycaps() {
  const { shortcut } = useShortcut();
  const { shortcutPressed } = useShortcutPressed();
  const names = [...shortcut.modifiers, ...(shortcut.key ? [shortcut.key] : [])];
  const platform = knownPlatformName();
  return (
    <Group gap="xs" wrap="nowrap" aria-label="Dictation shortcut">
      {names.map((name, i) => (
        <Fragment key={`${name}-${i}`}>
          {i > 0 && (
            <Text fw={700} c="dimmed">
              +
            </Text>
          )}
          <Keycap label={getShortcutKeyLabel(name, platform)} held={shortcutPressed} />
        </Fragment>
      ))}
    </Group>
  );
}
