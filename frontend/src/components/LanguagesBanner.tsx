// A banner asking for languages when the organization's settings name none.
import { Alert, Button, Group, Text } from "@mantine/core";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { loadDesktopAppSettings } from "../services/settings/desktopAppSettings";

export function LanguagesBanner() {
  const navigate = useNavigate();
  const [missing, setMissing] = useState(false);
  useEffect(() => {
    let live = true;
    void loadDesktopAppSettings().then(
      (settings) => live && setMissing(!settings || !settings.languageHints?.length),
      () => live && setMissing(true),
    );
    return () => {
      live = false;
    };
  }, []);
  if (!missing) return null;
  return (
    <Alert variant="filled" color="primary" radius="md">
      <Group justify="space-between" wrap="nowrap">
        <Text size="sm">No languages selected. Adding languages improves transcription accuracy.</Text>
        <Button size="compact-sm" variant="white" onClick={() => navigate("/settings", { state: { tab: "languages" } })}>
          Open settings
        </Button>
      </Group>
    </Alert>
  );
}
