// A search box: the text shows at once, `onChange` follows once typing pauses for `debounceMs`.
import { CloseButton, TextInput } from "@mantine/core";
import { IconSearch } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";

interface Props {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  debounceMs?: number;
}

export function SearchField({ value, onChange, placeholder = "Search", debounceMs = 300 }: Props) {
  const [text, setText] = useState(value);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef(onChange);
  latest.current = onChange;

  // A value from outside replaces what is shown.
  useEffect(() => setText(value), [value]);
  useEffect(() => () => clearTimeout(timer.current), []);

  const type = (next: string) => {
    setText(next);
    clearTimeout(timer.current);
    if (debounceMs <= 0) latest.current(next);
    else timer.current = setTimeout(() => latest.current(next), debounceMs);
  };

  const clear = () => {
    clearTimeout(timer.current);
    setText("");
    latest.current("");
  };

  return (
    <TextInput
      w="100%"
      value={text}
      placeholder={placeholder}
      onChange={(e) => type(e.currentTarget.value)}
      leftSection={<IconSearch size={16} />}
      rightSection={text ? <CloseButton size="sm" aria-label="Clear input" onClick={clear} /> : null}
    />
  );
}
