// The settings: six tabs of sections, each control writing its key at once.
import { Box, Button, Collapse, Group, Stack, Tabs, Text, Title } from "@mantine/core";
import { IconBrandDiscord, IconBug } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";
import { useLocation } from "react-router";
import { useAppSelector } from "../../app/hooks";
import { FeedbackButton } from "../../components/feedback/FeedbackButton";
import { BugReportDialog } from "../../components/feedback/BugReportDialog";
import { LanguageHintsPicker } from "../../components/LanguageHintsPicker";
import { PermissionsList } from "../../components/PermissionsList";
import { ShortcutRecorder } from "../../components/ShortcutRecorder";
import { ContextExtractionDialog } from "../../components/ContextExtractionDialog";
import { AudioInputPicker } from "../../components/devices/AudioInputPicker";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { usePermissions } from "../../hooks/usePermissions";
import { settings as buildSettings } from "../../config/settings";
import { getVersion } from "../../platform/app";
import { openUrl } from "../../platform/opener";
import { CONTEXT_WARNING_LENGTH } from "../../services/settings/context";
import { DictionaryDangerZone } from "./DictionaryDangerZone";
import { DictionaryEditor } from "./DictionaryEditor";
import { NotificationPreferences } from "./NotificationPreferences";
import { RecordingSettings } from "./RecordingSettings";
import { SettingsSection } from "./SettingsSection";
import { SmartFormattingChooser } from "./SmartFormattingChooser";
import { SnippetsEditor } from "./SnippetsEditor";
import { StartAtLoginSwitch } from "./StartAtLoginSwitch";
import { TagsManager } from "./TagsManager";
import { TextInsertionSettings } from "./TextInsertionSettings";
import { TranslationTargetSelect } from "./TranslationTargetSelect";
import { VoiceTypingDangerZone } from "./VoiceTypingDangerZone";
import { SETTINGS_TABS, chosenSettingsTab, initialSettingsTab, isTabEnabled, type SettingsTab } from "./settingsTabs";
import { useDictionary } from "./useDictionary";

function PermissionsSection() {
  const permissions = usePermissions();
  return (
    <SettingsSection title="Permissions" description="Quorel requires the following permissions to function properly.">
      <PermissionsList permissions={permissions} />
    </SettingsSection>
  );
}

function AppVersion() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && setVersion(v),
      (error) => console.error("[SETTINGS]: Failed to read the app version", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <Text size="sm" c="dimmed" ta="center">
      App version {version ?? ""}
    </Text>
  );
}

function SystemTab({ isViewer }: { isViewer: boolean }) {
  const [bugReport, setBugReport] = useState(false);
  return (
    <Stack>
      {!isViewer && <PermissionsSection />}
      {!isViewer && (
        <SettingsSection title="Audio input" description="Select which microphone to use for recording.">
          <AudioInputPicker />
        </SettingsSection>
      )}
      <SettingsSection title="Startup" description="Configure how the app behaves on system startup.">
        <StartAtLoginSwitch />
      </SettingsSection>
      <SettingsSection title="Feedback" description="Help us improve by reporting issues you encounter or by submitting feedback.">
        <Group>
          <FeedbackButton variant="normal" hiddenOnSubmit={false} />
          <Button variant="default" leftSection={<IconBug size={16} />} onClick={() => setBugReport(true)}>
            Report a bug
          </Button>
          <Button
            variant="default"
            leftSection={<IconBrandDiscord size={16} />}
            onClick={() => openUrl(buildSettings.communityInviteUrl).catch((error: unknown) => console.error("Failed to open link:", error))}
          >
            Join Discord
          </Button>
        </Group>
        <BugReportDialog opened={bugReport} onClose={() => setBugReport(false)} />
      </SettingsSection>
      <AppVersion />
    </Stack>
  );
}

function VoiceTypingTab() {
  // The snippets apply only to styled text: the section follows `textStyle` wherever it is written.
  const { settings, isLoaded } = useDesktopSettings();
  const styled = isLoaded && settings.textStyle !== "none";
  return (
    <Stack>
      <SettingsSection
        title="Smart Formatting"
        description="Clean up and refine what you say into well-written text. Choose a tone or disable to keep your words exactly as spoken."
      >
        <SmartFormattingChooser />
      </SettingsSection>
      <Collapse expanded={styled} transitionDuration={300} transitionTimingFunction="ease-in-out">
        <SettingsSection
          title="Snippets"
          description="Create shortcuts for text you type frequently. A shortcut expands into the full phrase automatically. Requires text styling to be enabled."
        >
          <SnippetsEditor />
        </SettingsSection>
      </Collapse>
      <SettingsSection title="Translation" description="Translate your dictations on the fly.">
        <TranslationTargetSelect />
      </SettingsSection>
      <SettingsSection title="Text insertion" description="Configure the way Quorel inserts dictated text.">
        <TextInsertionSettings />
      </SettingsSection>
      <SettingsSection title="Shortcut" description="Change the shortcut to start and stop voice typing.">
        <ShortcutRecorder />
      </SettingsSection>
      <SettingsSection title="Danger zone" description="Clear locally stored dictations and formats." danger>
        <VoiceTypingDangerZone />
      </SettingsSection>
    </Stack>
  );
}

function DictionaryTab() {
  const dictionary = useDictionary();
  const [extracting, setExtracting] = useState(false);
  return (
    <Stack>
      <SettingsSection
        title="Dictionary"
        description="High-level information about who is speaking, what they are discussing, and the setting, used to improve voice typing and transcription quality."
        action={
          <Button variant="light" disabled={!dictionary.isLoaded || dictionary.length >= CONTEXT_WARNING_LENGTH} onClick={() => setExtracting(true)}>
            Extract from file
          </Button>
        }
      >
        <DictionaryEditor dictionary={dictionary} />
      </SettingsSection>
      <SettingsSection title="Danger zone" description="Clear all dictionary terms." danger>
        <DictionaryDangerZone onCleared={dictionary.clearText} />
      </SettingsSection>
      <ContextExtractionDialog opened={extracting} onClose={() => setExtracting(false)} mode="dictionary" />
    </Stack>
  );
}

export default function SettingsPage() {
  const location = useLocation();
  const { isViewer } = useOrganizationRole();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const [tab, setTab] = useState<SettingsTab>(() => initialSettingsTab(location.state, isViewer));

  // Another organization: back to System (its sections show the new organization's values).
  const shownFor = useRef(organizationId);
  useEffect(() => {
    if (shownFor.current !== organizationId) setTab("system");
    shownFor.current = organizationId;
  }, [organizationId]);

  // A viewer never stays on a tab closed to viewers (the role may arrive after the page opened).
  const current = isTabEnabled(tab, isViewer) ? tab : "system";

  return (
    <Box p="lg" style={{ overflowY: "auto", height: "100%" }}>
      <Stack gap="lg" maw={960} mx="auto">
        <div>
          <Title order={2}>Settings</Title>
          <Text c="dimmed">Manage your settings and preferences</Text>
        </div>
        <Tabs value={current} onChange={(value) => setTab(chosenSettingsTab(value))} keepMounted>
          <Tabs.List>
            {SETTINGS_TABS.map((t) => (
              <Tabs.Tab key={t.value} value={t.value} disabled={!isTabEnabled(t.value, isViewer)}>
                {t.label}
              </Tabs.Tab>
            ))}
          </Tabs.List>
          <Tabs.Panel value="system" pt="lg">
            <SystemTab isViewer={isViewer} />
          </Tabs.Panel>
          {!isViewer && (
            <>
              <Tabs.Panel value="voice-typing" pt="lg">
                <VoiceTypingTab />
              </Tabs.Panel>
              <Tabs.Panel value="recording" pt="lg">
                <Stack>
                  <SettingsSection title="Tags" description="Manage recording tags.">
                    <TagsManager />
                  </SettingsSection>
                  <SettingsSection title="Recording settings" description="Manage recording settings.">
                    <RecordingSettings />
                  </SettingsSection>
                </Stack>
              </Tabs.Panel>
              <Tabs.Panel value="languages" pt="lg">
                <SettingsSection title="Languages" description="Select the languages you may speak. This helps improve voice typing and transcription accuracy.">
                  <LanguageHintsPicker />
                </SettingsSection>
              </Tabs.Panel>
              <Tabs.Panel value="dictionary" pt="lg">
                <DictionaryTab />
              </Tabs.Panel>
            </>
          )}
          <Tabs.Panel value="notifications" pt="lg">
            <SettingsSection title="Notification preferences" description="Choose which emails you want to receive from Quorel.">
              <NotificationPreferences />
            </SettingsSection>
          </Tabs.Panel>
        </Tabs>
      </Stack>
    </Box>
  );
}
