// Shows the prompt raised last; a later prompt replaces the one on screen.
import { Button, Group, Modal, Text } from "@mantine/core";
import { useEffect, useState, type ReactNode } from "react";
import { PROMPT_EVENT, type PromptDetail } from "./prompt";

export function PromptHost({ children }: { children?: ReactNode }) {
  const [prompt, setPrompt] = useState<PromptDetail | null>(null);

  useEffect(() => {
    const onPrompt = (event: Event) => setPrompt((event as CustomEvent<PromptDetail>).detail);
    window.addEventListener(PROMPT_EVENT, onPrompt);
    return () => window.removeEventListener(PROMPT_EVENT, onPrompt);
  }, []);

  const cancel = () => {
    prompt?.onCancel?.();
    setPrompt(null);
  };
  const confirm = () => {
    prompt?.onConfirm?.();
    setPrompt(null);
  };

  return (
    <>
      {children}
      <Modal opened={prompt !== null} onClose={cancel} title={prompt?.title} closeOnClickOutside={false}>
        <Text size="sm">{prompt?.message}</Text>
        <Group justify="flex-end" mt="md">
          <Button variant="default" onClick={cancel}>
            {prompt?.cancelText ?? "Cancel"}
          </Button>
          <Button color={prompt?.confirmColor} onClick={confirm}>
            {prompt?.confirmText ?? "Confirm"}
          </Button>
        </Group>
      </Modal>
    </>
  );
}
