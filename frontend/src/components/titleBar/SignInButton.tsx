// "Sign In" in the title bar when no one is signed in: a small dialog that opens the browser sign-in.
import { Button, Modal, Stack, Text } from "@mantine/core";
import { useState } from "react";
import { useAppServices } from "../../app/appServices";

export function SignInButton() {
  const { startOAuthLogin } = useAppServices();
  const [opened, setOpened] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const signIn = async () => {
    setBusy(true);
    setError(null);
    try {
      if (!startOAuthLogin) throw new Error("Failed to open login window");
      await startOAuthLogin();
      setOpened(false);
    } catch (e) {
      console.error("Sign in failed:", e);
      setError(e instanceof Error && e.message ? e.message : "Failed to open login window");
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <Button size="xs" variant="white" onClick={() => setOpened(true)}>
        Sign In
      </Button>
      <Modal opened={opened} onClose={() => setOpened(false)} size="sm" withCloseButton={false} title="Sign In">
        <Stack>
          <Text size="sm">A login window will open for you to sign in with your Quorel account.</Text>
          {error && (
            <Text size="sm" c="red">
              {error}
            </Text>
          )}
          <Button fullWidth loading={busy} onClick={signIn}>
            Sign In with Quorel
          </Button>
        </Stack>
      </Modal>
    </>
  );
}
