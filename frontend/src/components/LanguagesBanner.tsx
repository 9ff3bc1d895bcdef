// A banner asking for languages when the organization's settings name none.
import { Alert, Button, Group, Text } from "@mantine/core";
import { useNavigate } from "react-router";
import { useDesktopSettings } from "../hooks/useDesktopSettings";

export function LanguagesBanner() {
  const navigate = useNavigate();
  const { settings, isLoaded } = useDesktopSettings();
  if (!isLoaded || settings.languageHints.length > 0) return null;
  return (
    <Alert variant="filled" color="primary" radius="md">
      <Group justify="space-between" wrap="nowrap">
        <Text size="sm">No languages selected. Adding languages improves transcription accuracy.</Text>
        <Button size="compact-sm" variant="white" style={{ flexShrink: 0 }} onClick={() => navigate("/settings", { state: { tab: "languages" } })}>
          Open settings
        </Button>
      </Group>
    </Alert>
  );
}
