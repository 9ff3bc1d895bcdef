// Options before a session: the session's extra context and the way to the recording settings.
import { ActionIcon, Box, Group, Indicator, Popover, Stack, Text, Tooltip, UnstyledButton } from "@mantine/core";
import { IconSettings, IconX } from "@tabler/icons-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { ContextExtractionDialog } from "../../components/ContextExtractionDialog";
import { useRecording } from "../../services/recording/RecordingContext";
import { summarizeContext } from "./contextSummary";

function Entry({ title, subtitle, onClick }: { title: string; subtitle: string; onClick: () => void }) {
  return (
    <UnstyledButton onClick={onClick} p="xs" style={{ flex: 1, borderRadius: 6 }}>
      <Text size="sm" fw={500}>
        {title}
      </Text>
      <Text size="xs" c="dimmed">
        {subtitle}
      </Text>
    </UnstyledButton>
  );
}

export function RecordingOptionsMenu() {
  const navigate = useNavigate();
  const { sessionContext, setSessionContext } = useRecording();
  const [opened, setOpened] = useState(false);
  const [dialogOpened, setDialogOpened] = useState(false);
  const hasContext = summarizeContext(sessionContext).isSet;
  return (
    <>
      <Popover opened={opened} onChange={setOpened} position="top" width={240} withArrow shadow="md">
        <Popover.Target>
          <Tooltip label="Recording settings" openDelay={500}>
            <Indicator disabled={!hasContext} size={8} offset={6} color="primary">
              <ActionIcon size={40} radius="xl" variant="default" aria-label="Recording settings" onClick={() => setOpened((o) => !o)}>
                <IconSettings size={20} />
              </ActionIcon>
            </Indicator>
          </Tooltip>
        </Popover.Target>
        <Popover.Dropdown p={4}>
          <Stack gap={2}>
            <Group gap={0} wrap="nowrap">
              <Entry
                title="Extra context"
                subtitle={sessionContext ? "Active for this recording" : "Add context from a file"}
                onClick={() => {
                  setOpened(false);
                  setDialogOpened(true);
                }}
              />
              {sessionContext && (
                <Tooltip label="Clear extra context">
                  <ActionIcon size="sm" variant="subtle" color="gray" aria-label="Clear extra context" onClick={() => setSessionContext(null)}>
                    <IconX size={14} />
                  </ActionIcon>
                </Tooltip>
              )}
            </Group>
            <Box>
              <Entry
                title="Open recording settings"
                subtitle="Language, dictionary, audio"
                onClick={() => {
                  setOpened(false);
                  navigate("/settings", { state: { tab: "recording" } });
                }}
              />
            </Box>
          </Stack>
        </Popover.Dropdown>
      </Popover>
      <ContextExtractionDialog opened={dialogOpened} onClose={() => setDialogOpened(false)} mode="session" />
    </>
  );
}
