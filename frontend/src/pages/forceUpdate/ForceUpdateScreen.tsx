// Shown when the back end no longer serves this version: the only way on is the update.
import { Button, Center, Stack, Text, Title } from "@mantine/core";
import { useState } from "react";
import { FullWindowScreen } from "../../components/FullWindowScreen";
import { checkForUpdatesWithOutcome } from "../../services/updates/checkForUpdates";
import type { UpdateOutcome } from "../../services/updates/updateChecker";

export default function ForceUpdateScreen({ runCheck = checkForUpdatesWithOutcome }: { runCheck?: () => Promise<UpdateOutcome> }) {
  const [busy, setBusy] = useState(false);
  const [checkFailed, setCheckFailed] = useState(false);
  const update = async () => {
    setBusy(true);
    setCheckFailed(false);
    const outcome = await runCheck();
    setBusy(false);
    setCheckFailed(outcome === "checkFailed");
  };
  return (
    <FullWindowScreen>
      <Center h="100%">
        <Stack align="center" gap="md" maw={420}>
          <Title order={2} ta="center">
            New version is here!
          </Title>
          <Text ta="center" c="dimmed">
            In order to continue using the app, you need to update it.
          </Text>
          {checkFailed && (
            <Text ta="center" c="red" role="alert">
              Couldn't check for updates. Check your connection and try again.
            </Text>
          )}
          <Button loading={busy} onClick={() => void update()}>
            {checkFailed ? "Try again" : "Update"}
          </Button>
        </Stack>
      </Center>
    </FullWindowScreen>
  );
}
