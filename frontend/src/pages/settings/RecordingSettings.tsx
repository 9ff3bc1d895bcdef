// Switches of live recordings: speakers, system audio, microphone off.
import { Stack, Switch } from "@mantine/core";
import { IconDeviceSpeaker, IconMicrophoneOff, IconUsers } from "@tabler/icons-react";
import { SettingRow } from "./SettingRow";
import { useSaveSetting } from "./useSaveSetting";

export function RecordingSettings() {
  const { settings, saveSetting } = useSaveSetting();
  return (
    <Stack gap="xs">
      <SettingRow icon={<IconUsers size={20} />} label="Separate speakers" help="Identify and label each speaker in the transcript">
        <Switch aria-label="Separate speakers" checked={settings.speakerDiarization} onChange={(e) => void saveSetting({ speakerDiarization: e.currentTarget.checked })} />
      </SettingRow>
      <SettingRow icon={<IconDeviceSpeaker size={20} />} label="Record system audio" help="Record device audio output and transcribe it">
        <Switch aria-label="Record system audio" checked={settings.recordSystemAudio} onChange={(e) => void saveSetting({ recordSystemAudio: e.currentTarget.checked })} />
      </SettingRow>
      {settings.recordSystemAudio && (
        <SettingRow icon={<IconMicrophoneOff size={20} />} label="Disable mic input" help="Record only system audio, ignore microphone">
          <Switch aria-label="Disable mic input" checked={settings.disableMicInput} onChange={(e) => void saveSetting({ disableMicInput: e.currentTarget.checked })} />
        </SettingRow>
      )}
    </Stack>
  );
}
