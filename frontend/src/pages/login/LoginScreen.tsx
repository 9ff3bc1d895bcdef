// The sign-in screen: sign-in in the system browser, with the modes presented on the right.
import { Alert, Anchor, Box, Button, Loader, Stack, Text, Title } from "@mantine/core";
import { IconAlertCircle, IconRefresh } from "@tabler/icons-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAppServices } from "../../app/appServices";
import { OnboardingSplitLayout } from "../../components/OnboardingSplitLayout";
import { TITLE_BAR_HEIGHT, TitleBar } from "../../components/titleBar/TitleBar";
import { settings } from "../../config/settings";
import { useWindowFullscreen } from "../../hooks/useWindowFullscreen";
import { listen } from "../../platform/event";
import { openUrl } from "../../platform/opener";
import { AUTH_ERROR_EVENT, type AuthErrorPayload } from "../../services/auth/events";
import { useIsMacOS } from "../../utils/platformName";
import { LoginCarousel } from "./LoginCarousel";

export const TERMS_PATH = "/terms";
export const PRIVACY_PATH = "/privacy";

function openExternal(path: string) {
  openUrl(`${settings.webAppUrl}${path}`).catch((error) => console.error("Failed to open link:", error));
}

export default function LoginScreen() {
  const { t } = useTranslation();
  const { startOAuthLogin } = useAppServices();
  const [signingIn, setSigningIn] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pointerOnSlides, setPointerOnSlides] = useState(false);
  const rounded = useIsMacOS() && !useWindowFullscreen();

  useEffect(() => {
    let live = true;
    let unlisten: (() => void) | undefined;
    listen<AuthErrorPayload>(AUTH_ERROR_EVENT, ({ payload }) => {
      setSigningIn(false);
      setError(payload?.errorDescription || payload?.error || null);
    }).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (e) => console.error("Failed to listen for auth-error:", e),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  const signIn = async () => {
    setSigningIn(true);
    setError(null);
    try {
      if (!startOAuthLogin) throw new Error("sign-in is not available");
      await startOAuthLogin();
    } catch (e) {
      console.error("Failed to start sign-in:", e);
      setSigningIn(false);
    }
  };

  const retry = () => {
    setSigningIn(false);
    setError(null);
  };

  const left = (
    <Stack maw={420} w="100%" gap="lg">
      <Title order={2}>Get started with Quorel</Title>
      <Text c="dimmed">Transcribe and translate conversations in real time, generate summaries, and type with your voice.</Text>
      {error && (
        <Alert color="red" title={t("login.errorAlertTitle")} icon={<IconAlertCircle size={18} />}>
          {error}
        </Alert>
      )}
      <Button size="lg" fullWidth onClick={signIn} disabled={signingIn} leftSection={signingIn ? <Loader size="xs" color="gray" /> : undefined}>
        {signingIn ? t("login.signInButtonLoading") : t("login.signInButton")}
      </Button>
      {(signingIn || error) && (
        <Button variant="subtle" fullWidth leftSection={<IconRefresh size={16} />} onClick={retry}>
          {t("common.retry")}
        </Button>
      )}
      <Text size="sm" c="dimmed" ta="center">
        {t("login.signInButtonHint")}
      </Text>
      <Text size="xs" c="dimmed" ta="center">
        By continuing you agree to
        <br />
        <Anchor size="xs" component="button" onClick={() => openExternal(TERMS_PATH)}>
          Terms and Conditions
        </Anchor>{" "}
        and{" "}
        <Anchor size="xs" component="button" onClick={() => openExternal(PRIVACY_PATH)}>
          Privacy Policy
        </Anchor>
        .
      </Text>
    </Stack>
  );

  return (
    <Box h="100vh" style={{ background: "white", borderRadius: rounded ? 8 : 0, overflow: "hidden", display: "flex", flexDirection: "column" }}>
      <TitleBar hideControls />
      <Box style={{ flex: 1, minHeight: 0, height: `calc(100vh - ${TITLE_BAR_HEIGHT}px)` }}>
        <OnboardingSplitLayout left={left} right={<LoginCarousel paused={pointerOnSlides} />} onPanelPointer={setPointerOnSlides} />
      </Box>
    </Box>
  );
}
