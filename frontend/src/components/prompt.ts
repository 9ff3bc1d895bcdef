// Prompts: any code raises one with `showPrompt`; the mounted PromptHost shows it.
import type { MantineColor } from "@mantine/core";

export const PROMPT_EVENT = "prompt";

export interface PromptOptions {
  confirmText?: string;
  cancelText?: string;
  confirmColor?: MantineColor;
  onConfirm?: () => void;
  onCancel?: () => void;
}

export interface PromptDetail extends PromptOptions {
  title: string;
  message: string;
}

export function showPrompt(title: string, message: string, options: PromptOptions = {}): void {
  window.dispatchEvent(new CustomEvent<PromptDetail>(PROMPT_EVENT, { detail: { title, message, ...options } }));
}
