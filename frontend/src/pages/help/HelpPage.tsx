// How to use the three features, the help center, and "Repeat Onboarding".
import { Anchor, Box, Button, List, Paper, Stack, Text, Title } from "@mantine/core";
import type { ReactNode } from "react";
import { useAppDispatch } from "../../app/hooks";
import { useAppServices } from "../../app/appServices";
import { ShortcutKeys } from "../../components/ShortcutKeys";
import { settings } from "../../config/settings";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { setIsOnboarding } from "../../state/userStore";
import { notifyError } from "../../components/notifications";

function HelpCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Paper withBorder radius="md" p="lg" component="section" aria-label={title}>
      <Stack gap="sm">
        <Title order={4}>{title}</Title>
        {children}
      </Stack>
    </Paper>
  );
}

function Steps({ items }: { items: ReactNode[] }) {
  return (
    <List type="ordered" spacing={4} size="sm">
      {items.map((item, i) => (
        <List.Item key={i}>{item}</List.Item>
      ))}
    </List>
  );
}

function AdditionalResources() {
  return (
    <HelpCard title="Additional Resources">
      <Text size="sm" fw={600}>
        Help Center
      </Text>
      <Anchor href={`${settings.webAppUrl}/help-center`} target="_blank" rel="noreferrer" size="sm">
        Visit Quorel Help Center →
      </Anchor>
    </HelpCard>
  );
}

// The onboarding flags go back one by one, each saved at once; then the onboarding shows again.
const RESET_FLAGS: [string, boolean][] = [
  ["isOnboarding", true],
  ["voiceTypingOnboarded", false],
  ["talveraOnboarded", false],
  ["translatorOnboarded", false],
];

function RepeatOnboarding() {
  const dispatch = useAppDispatch();
  const { saveToUserStore } = useAppServices();
  const { capture } = useAnalytics();
  const repeat = async () => {
    capture(AnalyticsEvent.REPEAT_ONBOARDING_CLICK);
    try {
      for (const [key, value] of RESET_FLAGS) await saveToUserStore?.(key, value);
    } catch (error) {
      console.error("[ONBOARDING]: could not reset the onboarding", error);
      notifyError("Could not restart the onboarding. Please try again.");
      return;
    }
    dispatch(setIsOnboarding(true));
  };
  return (
    <HelpCard title="Onboarding">
      <Text size="sm">Review the app introduction and setup guide.</Text>
      <Box>
        <Button onClick={() => void repeat()}>Repeat Onboarding</Button>
      </Box>
    </HelpCard>
  );
}

export default function HelpPage() {
  const { isViewer } = useOrganizationRole();
  return (
    <Box p="lg" style={{ overflowY: "auto", height: "100%" }}>
      <Stack gap="lg" maw={860} mx="auto">
        <div>
          <Title order={2}>Help & Documentation</Title>
          <Text c="dimmed">Learn how to use Quorel effectively</Text>
        </div>
        {isViewer ? (
          <>
            <HelpCard title="Viewer Access">
              <Text size="sm">
                As a viewer, you can only access saved transcriptions and translations shared within your organization. You do not have access to recording, transcribing, or translating
                features.
              </Text>
              <Text size="sm">If you believe you should have access to all features, contact your organization admin and ask them to assign you a Creator role.</Text>
            </HelpCard>
            <AdditionalResources />
          </>
        ) : (
          <>
            <HelpCard title="How to use Voice Typing">
              <Steps
                items={[
                  "Click on any text input field.",
                  <>
                    Press and hold <ShortcutKeys /> to start recording.
                  </>,
                  "Speak clearly into your microphone.",
                  "Release to stop and insert the dictated text.",
                ]}
              />
              <Text size="sm">
                Shortcut: <ShortcutKeys />
              </Text>
              <Text size="sm" c="dimmed">
                You can customize the shortcut in Settings.
              </Text>
            </HelpCard>
            <HelpCard title="How to use Talvera">
              <Steps items={["Click record.", "Record a session.", "Press stop and confirm.", "Audio will be transcribed again with better accuracy after upload and processing."]} />
              <Text size="sm" c="dimmed">
                You can also upload any supported audio file to be transcribed.
              </Text>
            </HelpCard>
            <HelpCard title="How to use Translator">
              <Steps
                items={[
                  "Select the type of translation you want to do.",
                  "Select applicable languages.",
                  "Click record.",
                  "Record a session.",
                  "Press stop and confirm.",
                  "Audio will be translated again with better accuracy after upload and processing.",
                ]}
              />
              <Text size="sm" c="dimmed">
                You can also upload any supported audio file to be translated.
              </Text>
            </HelpCard>
            <AdditionalResources />
            <RepeatOnboarding />
          </>
        )}
      </Stack>
    </Box>
  );
}
