// The project's name as the page title, edited in place: Enter or leaving the field confirms,
// Escape cancels; a name of only blanks is not sent.
import { TextInput, Title, UnstyledButton } from "@mantine/core";
import { useState } from "react";

interface Props {
  name: string;
  onRename: (name: string) => void;
}

export function ProjectNameTitle({ name, onRename }: Props) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(name);

  const confirm = () => {
    setEditing(false);
    const next = text.trim();
    if (next && next !== name) onRename(next);
  };

  if (editing) {
    return (
      <TextInput
        autoFocus
        aria-label="Project name"
        value={text}
        maxLength={255}
        size="md"
        onChange={(e) => setText(e.currentTarget.value)}
        onBlur={confirm}
        onKeyDown={(e) => {
          if (e.key === "Enter") confirm();
          if (e.key === "Escape") setEditing(false);
        }}
      />
    );
  }
  return (
    <UnstyledButton
      onClick={() => {
        setText(name);
        setEditing(true);
      }}
      aria-label="Rename project"
    >
      <Title order={3}>{name}</Title>
    </UnstyledButton>
  );
}
