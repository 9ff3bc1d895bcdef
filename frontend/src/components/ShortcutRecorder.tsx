// Records a new dictation shortcut: click, press the keys, release one.
import { ActionIcon, Box, Group, LoadingOverlay, Text } from "@mantine/core";
import { IconRestore } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";
import { IpcCommand, invokeCommand } from "../platform/ipc";
import { getShortcutKeyLabel, isModifierKey, loadShortcut, platformDefaultShortcut, SHORTCUT_STORE_KEY, shownShortcutNames, type Shortcut } from "../services/settings/shortcut";
import { saveToUserStore } from "../services/settings/stores";
import { palette } from "../utils/palette";
import { knownPlatformName } from "../utils/platformName";

const CLICK_GRACE_MS = 100;
const SIDED = new Set(["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight"]);

/** The name a key press records: the sided code of a modifier, else the key value. */
export function keyName(event: Pick<KeyboardEvent, "code" | "key">): string {
  return SIDED.has(event.code) ? event.code : event.key;
}

/** The shortcut a set of pressed keys (in the order first pressed) makes. */
export function shortcutOf(pressed: readonly string[]): Shortcut {
  const modifiers = pressed.filter(isModifierKey);
  const keys = pressed.filter((k) => !isModifierKey(k));
  let key = keys.at(-1) ?? "";
  if (!key && modifiers.length) key = modifiers.pop()!;
  return { modifiers: [...modifiers].sort(), key };
}

function Keycaps({ names }: { names: string[] }) {
  const platform = knownPlatformName();
  return (
    <Group gap={6}>
      {names.map((n, i) => (
        <Box key={`${n}-${i}`} px={8} py={2} style={{ borderRadius: 6, background: "#f1f1f1", border: "1px solid #ddd", fontSize: 13 }}>
          {getShortcutKeyLabel(n, platform)}
        </Box>
      ))}
    </Group>
  );
}

export function ShortcutRecorder() {
  const [shortcut, setShortcut] = useState<Shortcut | null>(null);
  const [recording, setRecording] = useState(false);
  const [pressed, setPressed] = useState<string[]>([]);
  const pressedRef = useRef<string[]>([]);
  const startedAt = useRef(0);

  useEffect(() => {
    let live = true;
    loadShortcut()
      .catch(() => platformDefaultShortcut())
      .then((s) => live && setShortcut(s));
    return () => {
      live = false;
    };
  }, []);

  const stopRecording = () => {
    setRecording(false);
    pressedRef.current = [];
    setPressed([]);
  };

  const apply = async (next: Shortcut) => {
    setShortcut(next);
    stopRecording();
    try {
      await saveToUserStore(SHORTCUT_STORE_KEY, next);
    } catch (error) {
      console.error("Failed to save shortcut:", error);
    }
    invokeCommand(IpcCommand.UPDATE_SHORTCUT, { modifiers: next.modifiers, key: next.key }).catch((error: unknown) => console.error("Failed to update shortcut in backend:", error));
  };

  useEffect(() => {
    if (!recording) return;
    const down = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      const name = keyName(e);
      if (!pressedRef.current.includes(name)) {
        pressedRef.current = [...pressedRef.current, name];
        setPressed(pressedRef.current);
      }
    };
    const up = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (pressedRef.current.length) void apply(shortcutOf(pressedRef.current));
    };
    const click = () => {
      if (Date.now() - startedAt.current >= CLICK_GRACE_MS) stopRecording();
    };
    window.addEventListener("keydown", down, true);
    window.addEventListener("keyup", up, true);
    document.addEventListener("click", click);
    return () => {
      window.removeEventListener("keydown", down, true);
      window.removeEventListener("keyup", up, true);
      document.removeEventListener("click", click);
    };
  }, [recording]);

  // While recording, the keys as they are held; once set, what the shortcut is registered as.
  const shown = recording ? pressed : shortcut ? shownShortcutNames(shortcut) : [];
  return (
    <Box pos="relative">
      <LoadingOverlay visible={shortcut === null} overlayProps={{ color: "#fff", backgroundOpacity: 1 }} loaderProps={{ size: "sm" }} />
      <Group
        data-testid="shortcut-recorder"
        data-recording={recording}
        justify="space-between"
        wrap="nowrap"
        p="xs"
        onClick={(e) => {
          e.stopPropagation();
          if (recording) return;
          startedAt.current = Date.now();
          pressedRef.current = [];
          setPressed([]);
          setRecording(true);
        }}
        style={{
          width: "100%",
          cursor: "pointer",
          borderRadius: 8,
          border: recording ? `2px solid ${palette.primary[500]}` : `1px solid ${palette.neutral.darkBlue}`,
          background: recording ? palette.primary[50] : "#fff",
        }}
      >
        {recording && !pressed.length ? (
          <Text size="sm" c="dimmed">
            Press a key combination...
          </Text>
        ) : (
          <Keycaps names={shown} />
        )}
        <ActionIcon
          variant="subtle"
          aria-label="Reset shortcut"
          onClick={(e) => {
            e.stopPropagation();
            void platformDefaultShortcut().then(apply);
          }}
        >
          <IconRestore size={16} />
        </ActionIcon>
      </Group>
    </Box>
  );
}
