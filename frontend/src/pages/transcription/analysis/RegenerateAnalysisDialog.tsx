// Asks for a new instruction before a custom analysis is generated again.
import { Button, Modal, Stack, Text, Textarea } from "@mantine/core";
import { IconSparkles } from "@tabler/icons-react";
import { useState } from "react";
import { useResetOnOpen } from "../../../hooks/useDialogOpening";
import { analysisType } from "./analysisTypes";

interface Props {
  opened: boolean;
  onClose: () => void;
  onGenerate: (instruction: string) => void;
}

export function RegenerateAnalysisDialog({ opened, onClose, onGenerate }: Props) {
  const [instruction, setInstruction] = useState("");
  useResetOnOpen(opened, () => setInstruction(""));
  const custom = analysisType("custom")!;
  const Icon = custom.icon;
  return (
    <Modal opened={opened} onClose={onClose} title="Regenerate" centered>
      <Stack align="center" gap="sm">
        <Icon size={40} color="var(--mantine-color-dimmed)" />
        <Text fw={700}>{custom.label}</Text>
        <Text c="dimmed" size="sm" ta="center">
          {custom.description}
        </Text>
        <Textarea w="100%" maw={400} minRows={3} autosize placeholder="Enter your custom analysis instruction..." value={instruction} onChange={(e) => setInstruction(e.currentTarget.value)} />
        <Button
          leftSection={<IconSparkles size={16} />}
          onClick={() => {
            onGenerate(instruction);
            onClose();
          }}
        >
          Regenerate
        </Button>
      </Stack>
    </Modal>
  );
}
