// The recording session's extra context on the recording pages: what is set, and the button
// that opens the extraction dialog in session mode (before a recording or while it is paused, so
// a change takes effect at the start or the next resume).
import { ActionIcon, Button, Group, Stack, Text, Tooltip } from "@mantine/core";
import { IconX } from "@tabler/icons-react";
import { useState } from "react";
import { useRecording } from "../../services/recording/RecordingContext";
import { ContextExtractionDialog } from "../ContextExtractionDialog";
import { TermChip } from "../TermChip";

const SHOWN_TERMS = 3;

export function ExtraContextPanel() {
  const { sessionContext, setSessionContext, isRecording, isPaused } = useRecording();
  const [opened, setOpened] = useState(false);
  const terms = (sessionContext?.terms ?? []).filter((t) => t.trim() !== "");
  const general = (sessionContext?.general ?? []).filter((e) => e.key.trim() !== "");
  const set = terms.length > 0 || general.length > 0;
  const editable = !isRecording || isPaused;
  return (
    <Stack gap={4} align="center" aria-label="Extra context">
      <Group gap={6} justify="center">
        <Text size="sm" fw={600}>
          Extra context
        </Text>
        {set ? (
          <>
            {terms.slice(0, SHOWN_TERMS).map((t) => (
              <TermChip key={t} term={t} />
            ))}
            {terms.length > SHOWN_TERMS && <Text size="sm">+{terms.length - SHOWN_TERMS} more</Text>}
            {general.length > 0 && <Text size="sm">{`${general.length} ${general.length === 1 ? "general entry" : "general entries"}`}</Text>}
            {editable && (
              <Tooltip label="Clear extra context">
                <ActionIcon size="sm" variant="subtle" aria-label="Clear extra context" onClick={() => setSessionContext(null)}>
                  <IconX size={14} />
                </ActionIcon>
              </Tooltip>
            )}
          </>
        ) : (
          <Text size="sm" c="dimmed">
            None added for this recording
          </Text>
        )}
      </Group>
      <Button size="compact-sm" variant="light" disabled={!editable} onClick={() => setOpened(true)}>
        {set ? "Edit extra context" : "Add extra context"}
      </Button>
      <ContextExtractionDialog opened={opened} onClose={() => setOpened(false)} mode="session" />
    </Stack>
  );
}
