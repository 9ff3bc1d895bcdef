// The index page: the shortcut, the style in use, and the dictation history.
import { Alert, Button, Center, Group, Loader, Stack, Text, ThemeIcon, UnstyledButton } from "@mantine/core";
import { IconLock } from "@tabler/icons-react";
import { useNavigate } from "react-router";
import { useAppDispatch } from "../../app/hooks";
import { FeatureIntro } from "../../components/FeatureIntro";
import { LanguagesBanner } from "../../components/LanguagesBanner";
import { ShortcutHintCard } from "../../components/ShortcutHintCard";
import { StyleBadge } from "../../components/StyleBadge";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import { useOnboarding } from "../../hooks/useOnboarding";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { usePermissions } from "../../hooks/usePermissions";
import { useTextStyles } from "../../hooks/useTextStyles";
import { saveToUserStore } from "../../services/settings/stores";
import { setIsVoiceTypingOnboarding } from "../../state/userStore";
import splash from "../../assets/onborading-voicetyping-splash.svg";
import { DictationHistory } from "./DictationHistory";
import { useDictationHistory } from "./useDictationHistory";

function StyleLine({ styleId }: { styleId: string }) {
  const navigate = useNavigate();
  const { styles } = useTextStyles();
  const style = styles.find((s) => s.id === styleId);
  if (!style) return null;
  return (
    <UnstyledButton onClick={() => navigate("/settings", { state: { tab: "voice-typing" } })}>
      <Group gap={6}>
        <Text size="sm">Using</Text>
        <StyleBadge color={style.color} label={style.name} size="sm" />
        <Text size="sm">{style.id === "none" ? "." : "style."}</Text>
      </Group>
    </UnstyledButton>
  );
}

function AccessibilityBanner() {
  const navigate = useNavigate();
  const { isLoading, hasAccessibilityPermission } = usePermissions();
  if (isLoading || hasAccessibilityPermission) return null;
  return (
    <Alert color="red" variant="light" radius="md">
      <Group justify="space-between" wrap="nowrap">
        <Text size="sm">Accessibility permission is not enabled, which may prevent the shortcut from working.</Text>
        <Button size="compact-sm" color="red" onClick={() => navigate("/settings", { state: { tab: "system" } })}>
          Open settings
        </Button>
      </Group>
    </Alert>
  );
}

function Home() {
  const history = useDictationHistory();
  const { settings } = useDesktopSettings();
  const styleId = settings.textStyle;
  return (
    <Stack p="lg" gap="md" style={{ overflowY: "auto", height: "100%" }}>
      {/* A long history scrolls the page; it never squeezes what stands above it. */}
      <Stack gap="md" style={{ flex: "none" }}>
        <AccessibilityBanner />
        <LanguagesBanner />
        <ShortcutHintCard />
        <StyleLine styleId={styleId} />
      </Stack>
      <DictationHistory
        dictations={history.dictations}
        isLoading={history.isLoading}
        noOrgError={history.noOrganization}
        organizationId={history.organizationId}
        onDictationDeleted={history.removeLocally}
        onDeleteFailed={history.invalidate}
      />
    </Stack>
  );
}

export default function VoiceTypingHome() {
  const { isViewer } = useOrganizationRole();
  const onboarding = useOnboarding();
  const dispatch = useAppDispatch();

  if (isViewer)
    return (
      <Center h="100%" p="xl">
        <Stack align="center" gap="xs" maw={420}>
          <ThemeIcon color="red" radius="xl" size="lg">
            <IconLock size={18} />
          </ThemeIcon>
          <Text fw={700}>Voice Typing is not available</Text>
          <Text c="dimmed" ta="center" size="sm">
            Your account has viewer access. Contact your organization admin to be assigned a Creator role.
          </Text>
        </Stack>
      </Center>
    );
  if (onboarding.isLoading)
    return (
      <Center h="100%">
        <Loader />
      </Center>
    );
  if (!onboarding.isVoiceTypingOnboarded)
    return (
      <FeatureIntro
        title="Type anywhere with your voice"
        description={
          <>
            Easily dictate text into any app – fast, accurate, and in any language.
            <br />
            Speak naturally from wherever you’re working.
          </>
        }
        splashImage={splash}
        onStartClick={() => {
          void saveToUserStore("isVoiceTypingOnboarding", true).catch((error: unknown) => console.error("[ONBOARDING]: could not store the start", error));
          dispatch(setIsVoiceTypingOnboarding(true));
        }}
      />
    );
  return <Home />;
}
