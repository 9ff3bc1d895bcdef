// Shown when the back end no longer serves this version: the only way on is the update.
import { Button, Center, Stack, Text, Title } from "@mantine/core";
import { useState } from "react";
import { FullWindowScreen } from "../../components/FullWindowScreen";
import { checkForUpdatesWithOutcome } from "../../services/updates/checkForUpdates";
import type { UpdateOutcome } from "../../services/updates/updateChecker";

export default function ForceUpdateScreen({ runCheck = checkForUpdatesWithOutcome }: { runCheck?: () => Promise<UpdateOutcome> }) {
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const update = async () => {
    setBusy(true);
    setProblem(null);
    const outcome = await runCheck();
    setBusy(false);
    if (outcome === "checkFailed") setProblem("Couldn't check for updates. Check your connection and try again.");
    if (outcome === "updatesOff") setProblem("This build of Quorel cannot update itself. Install the new version from where you got Quorel.");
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
          {problem && (
            <Text ta="center" c="red" role="alert">
              {problem}
            </Text>
          )}
          <Button loading={busy} onClick={() => void update()}>
            {problem ? "Try again" : "Update"}
          </Button>
        </Stack>
      </Center>
    </FullWindowScreen>
  );
}
