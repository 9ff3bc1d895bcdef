// Shown in place of everything below the root error boundary when rendering failed.
import { Box, Button, Center, Collapse, ScrollArea, Stack, Text, ThemeIcon, Title, UnstyledButton } from "@mantine/core";
import { IconAlertTriangle, IconChevronDown, IconChevronUp, IconRefresh } from "@tabler/icons-react";
import { useState } from "react";
import { FullWindowScreen } from "../components/FullWindowScreen";
import { settings } from "../config/settings";
import { palette } from "../utils/palette";

function details(error: Error): string {
  return error.stack || error.message || String(error);
}

export function CrashScreen({ error, resetError }: { error?: Error; resetError: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <FullWindowScreen titleBar={{ minimal: true }}>
      <Center h="100%" p="md">
        <Stack maw="28rem" w="100%" align="center" gap="md">
          <ThemeIcon size={80} radius={40} color={palette.error[50]}>
            <IconAlertTriangle size={40} color={palette.error[500]} />
          </ThemeIcon>
          <Title order={3} c={palette.neutral.darkGrey2}>
            Something went wrong
          </Title>
          <Text ta="center" size="sm" c={palette.neutral.grey}>
            An unexpected error occurred. Please try reloading the application. If the problem persists, contact support ({settings.supportEmail}).
          </Text>
          <Button fullWidth leftSection={<IconRefresh size={16} />} onClick={() => window.location.reload()}>
            Reload App
          </Button>
          <Button fullWidth variant="light" onClick={resetError}>
            Try Again
          </Button>
          {error && (
            <Box w="100%">
              <UnstyledButton onClick={() => setOpen((o) => !o)} c="gray" fz="xs">
                {open ? "Hide" : "Show"} error details {open ? <IconChevronUp size={12} /> : <IconChevronDown size={12} />}
              </UnstyledButton>
              <Collapse expanded={open}>
                <ScrollArea.Autosize mah="10rem" mt="xs" style={{ background: palette.neutral.lightBlue, borderRadius: 8 }}>
                  <Text component="pre" size="xs" p="xs" style={{ whiteSpace: "pre-wrap", margin: 0 }}>
                    {details(error)}
                  </Text>
                </ScrollArea.Autosize>
              </Collapse>
            </Box>
          )}
        </Stack>
      </Center>
    </FullWindowScreen>
  );
}
