// Settings while a session runs: text size, the translation columns, system audio and the
// session's extra context. Audio and context change only while paused; they take effect at the
// next resume.
import { ActionIcon, Box, Button, Divider, Group, Popover, SegmentedControl, Slider, Stack, Switch, Text, Tooltip } from "@mantine/core";
import { IconAdjustments } from "@tabler/icons-react";
import { useState } from "react";
import { useAppDispatch, useAppSelector } from "../../app/hooks";
import { ContextExtractionDialog } from "../../components/ContextExtractionDialog";
import { TermChip } from "../../components/TermChip";
import { notifyError } from "../../components/notifications";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import { usePermissions } from "../../hooks/usePermissions";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { setTranscriptionFontSize, setTranslationView, type TranslationView } from "../../state/uiSettings";
import { summarizeContext } from "./contextSummary";

const PRESETS = [
  { label: "Small", size: 14 },
  { label: "Default", size: 20 },
  { label: "Large", size: 28 },
];

const VIEWS: { label: string; value: TranslationView }[] = [
  { label: "Both", value: "both" },
  { label: "Source", value: "source" },
  { label: "Translation", value: "translation" },
];

export function SessionSettingsPopover({ type }: { type: SessionType }) {
  const dispatch = useAppDispatch();
  const fontSize = useAppSelector((s) => s.uiSettings.transcriptionFontSize);
  const translationView = useAppSelector((s) => s.uiSettings.translationView);
  const { isPaused, sessionContext } = useRecording();
  const { hasScreenCapturePermission } = usePermissions();
  const { settings, save } = useDesktopSettings();
  const [dialogOpened, setDialogOpened] = useState(false);
  const context = summarizeContext(sessionContext);
  const systemAudio = settings.recordSystemAudio && hasScreenCapturePermission;
  const saveAudio = async (partial: { recordSystemAudio: boolean } | { disableMicInput: boolean }) => {
    if (!(await save(partial))) notifyError("Could not save the audio setting.");
  };
  const pausedLook = { opacity: isPaused ? 1 : 0.4 };

  const systemAudioSwitch = (
    <Switch
      label="System audio"
      checked={systemAudio}
      disabled={!isPaused || !hasScreenCapturePermission}
      onChange={(e) => void saveAudio({ recordSystemAudio: e.currentTarget.checked })}
    />
  );

  return (
    <>
      <Popover position="bottom-end" width={260} withArrow shadow="md" closeOnClickOutside>
        <Popover.Target>
          <Tooltip label="Recording settings" position="left" openDelay={500}>
            <ActionIcon size={40} radius="xl" variant="default" aria-label="Session settings">
              <IconAdjustments size={20} />
            </ActionIcon>
          </Tooltip>
        </Popover.Target>
        <Popover.Dropdown>
          <Stack gap="sm">
            <Stack gap={6}>
              <Group justify="space-between">
                <Text size="sm" fw={600}>
                  Text Size
                </Text>
                <Text size="sm" c="dimmed">{`${fontSize}px`}</Text>
              </Group>
              <Group gap="xs" wrap="nowrap">
                <Text size="xs">A</Text>
                <Slider style={{ flex: 1 }} min={12} max={32} step={1} value={fontSize} label={null} onChange={(v) => dispatch(setTranscriptionFontSize(v))} aria-label="Text size" />
                <Text size="lg">A</Text>
              </Group>
              <Group gap={4} grow>
                {PRESETS.map((p) => (
                  <Button key={p.label} size="compact-xs" variant={p.size === fontSize ? "outline" : "default"} onClick={() => dispatch(setTranscriptionFontSize(p.size))}>
                    {p.label}
                  </Button>
                ))}
              </Group>
            </Stack>
            {type === "translation" && (
              <>
                <Divider />
                <Stack gap={6}>
                  <Text size="sm" fw={600}>
                    Translation view
                  </Text>
                  <SegmentedControl size="xs" data={VIEWS} value={translationView} onChange={(v) => dispatch(setTranslationView(v as TranslationView))} />
                </Stack>
              </>
            )}
            <Divider />
            <Stack gap={6} style={pausedLook}>
              {hasScreenCapturePermission ? (
                systemAudioSwitch
              ) : (
                <Tooltip label="Screen capture permission required">
                  <Box>{systemAudioSwitch}</Box>
                </Tooltip>
              )}
              {systemAudio && (
                <Switch label="Disable mic input" checked={settings.disableMicInput} disabled={!isPaused} onChange={(e) => void saveAudio({ disableMicInput: e.currentTarget.checked })} />
              )}
            </Stack>
            <Divider />
            <Stack gap={6} style={pausedLook}>
              <Text size="sm" fw={600}>
                Extra context
              </Text>
              {context.isSet ? (
                <Group gap={4}>
                  {context.terms.map((t) => (
                    <TermChip key={t} term={t} />
                  ))}
                  {context.more && <Text size="xs">{context.more}</Text>}
                  {context.general && <Text size="xs" c="dimmed">{context.general}</Text>}
                </Group>
              ) : (
                <Text size="xs" c="dimmed">
                  None added for this recording
                </Text>
              )}
              <Button size="compact-sm" variant="light" disabled={!isPaused} onClick={() => setDialogOpened(true)}>
                {context.isSet ? "Edit extra context" : "Add extra context"}
              </Button>
            </Stack>
          </Stack>
        </Popover.Dropdown>
      </Popover>
      <ContextExtractionDialog opened={dialogOpened} onClose={() => setDialogOpened(false)} mode="session" />
    </>
  );
}
