// Starts a live transcription or translation whose recording is saved into this project.
import { Button, Menu } from "@mantine/core";
import { IconChevronDown, IconFileText, IconLanguage, IconMicrophone } from "@tabler/icons-react";
import { useNavigate } from "react-router";
import { useRecording } from "../../services/recording/RecordingContext";

interface Props {
  projectId: string;
  disabled?: boolean;
}

export function StartRecordingMenu({ projectId, disabled = false }: Props) {
  const navigate = useNavigate();
  const { isRecording, setSelectedProjectId } = useRecording();
  const start = (path: "/transcribe" | "/translate") => {
    setSelectedProjectId(projectId);
    // A transcription starts as the page opens; a translation first lets the user check the
    // language pair on its page.
    navigate(path, path === "/transcribe" ? { state: { autoStart: true } } : undefined);
  };
  return (
    <Menu position="bottom-end" withinPortal>
      <Menu.Target>
        <Button leftSection={<IconMicrophone size={16} />} rightSection={<IconChevronDown size={14} />} disabled={disabled || isRecording}>
          Start recording
        </Button>
      </Menu.Target>
      <Menu.Dropdown>
        <Menu.Item leftSection={<IconFileText size={16} />} onClick={() => start("/transcribe")}>
          Start transcription
        </Menu.Item>
        <Menu.Item leftSection={<IconLanguage size={16} />} onClick={() => start("/translate")}>
          Start translation
        </Menu.Item>
      </Menu.Dropdown>
    </Menu>
  );
}
