// Click a record's name to rename it in place: the field starts with the current name, selected,
// so typing replaces it and an arrow key edits it.
import { ActionIcon, Group, TextInput, UnstyledButton } from "@mantine/core";
import { IconCheck, IconX } from "@tabler/icons-react";
import { useState, type ReactNode } from "react";
import { palette } from "../utils/palette";

interface Props {
  value: string;
  onConfirm: (name: string) => Promise<void>;
  children: ReactNode;
  /** False: only the name is shown (a viewer's page). */
  editable?: boolean;
}

export function InlineNameEditor({ value, onConfirm, children, editable = true }: Props) {
  const [editing, setEditing] = useState(false);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const leave = () => {
    setEditing(false);
    setInput("");
  };
  const confirm = async () => {
    setBusy(true);
    try {
      if (input.trim()) await onConfirm(input.trim());
    } finally {
      setBusy(false);
      leave();
    }
  };
  if (!editable) return <>{children}</>;
  if (!editing) {
    return (
      <UnstyledButton
        onClick={() => {
          setInput(value);
          setEditing(true);
        }}
        aria-label="Rename"
        style={{ minWidth: 0 }}
      >
        {children}
      </UnstyledButton>
    );
  }
  return (
    <Group gap={6} wrap="nowrap">
      <TextInput
        autoFocus
        onFocus={(e) => e.currentTarget.select()}
        aria-label="New name"
        placeholder={value}
        value={input}
        onChange={(e) => setInput(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") void confirm();
          if (e.key === "Escape") leave();
        }}
        style={{ flex: 1 }}
      />
      <ActionIcon size={32} color={palette.primary[500]} aria-label="Confirm" disabled={busy} style={{ opacity: busy ? 0.5 : 1 }} onClick={() => void confirm()}>
        <IconCheck size={18} />
      </ActionIcon>
      <ActionIcon size={32} variant="light" color="red" aria-label="Cancel" disabled={busy} style={{ opacity: busy ? 0.5 : 1 }} onClick={leave}>
        <IconX size={18} />
      </ActionIcon>
    </Group>
  );
}
