// Smart formatting on or off, and the text style dictations are rewritten in (built-in or the
// user's own, which can be created, edited and deleted here).
import { Collapse, Paper, SimpleGrid, Stack, Switch, Text, UnstyledButton } from "@mantine/core";
import { IconPlus, IconSparkles } from "@tabler/icons-react";
import { useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { notifyError } from "../../components/notifications";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useTextStyles } from "../../hooks/useTextStyles";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { resetDeletedTextStyle } from "../../services/settings/styleFallback";
import type { TextStyle, TextStyleRecord } from "../../services/settings/textStyles";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { palette } from "../../utils/palette";
import { SettingRow } from "./SettingRow";
import { StyleCard } from "./StyleCard";
import { TextStyleDialog } from "./TextStyleDialog";
import { useOrganizationsOnThisComputer } from "./useOrganizationsOnThisComputer";
import { useSaveSetting } from "./useSaveSetting";

export function SmartFormattingChooser() {
  const { settings, isLoaded, saveSetting } = useSaveSetting();
  const { styles } = useTextStyles();
  const { capture } = useAnalytics();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const organizations = useOrganizationsOnThisComputer();
  const [dialog, setDialog] = useState<{ style: TextStyleRecord | null } | null>(null);

  const selected = isLoaded ? settings.textStyle : null;
  const enabled = !isLoaded || settings.textStyle !== "none";

  // Analytics carry the style's id and whether it is custom, never a name the user typed.
  const select = (style: Pick<TextStyle, "id" | "isCustom">) => {
    void saveSetting({ textStyle: style.id });
    capture(AnalyticsEvent.SELECT_TEXT_STYLE, { style: style.id, isCustom: style.isCustom });
  };

  const remove = async (style: TextStyleRecord) => {
    const deleted = await invokeCommand<boolean>(IpcCommand.DELETE_TEXT_STYLE, { id: style.id }).catch((error: unknown) => {
      console.error("[STYLES] Failed to delete a text style:", error);
      return false;
    });
    if (deleted !== true) {
      notifyError("Could not delete style. Please try again later.");
      return;
    }
    await resetDeletedTextStyle(organizations, (id) => id === style.id, organizationId);
  };

  return (
    <Stack gap="md">
      <SettingRow
        icon={<IconSparkles size={20} />}
        label="Enable smart formatting"
        help="Disabling text formatting makes text insertion a lot faster, but raw output will include filler words, repeated phrases, and other speech artifacts - these will not be cleaned up. Snippets are not applied when text styling is disabled."
      >
        <Switch
          aria-label="Enable smart formatting"
          checked={enabled}
          disabled={!isLoaded}
          onChange={(e) => select({ id: e.currentTarget.checked ? "plain" : "none", isCustom: false })}
        />
      </SettingRow>
      <Collapse expanded={enabled} transitionDuration={300} transitionTimingFunction="ease-in-out">
        <SimpleGrid cols={3} spacing="md" role="radiogroup" aria-label="Text style">
          {styles
            .filter((s) => s.id !== "none")
            .map((style) => (
              <StyleCard
                key={style.id}
                style={style}
                selected={selected === style.id}
                onSelect={() => isLoaded && select(style)}
                onEdit={style.isCustom ? () => setDialog({ style }) : undefined}
                onDelete={style.isCustom ? () => void remove(style) : undefined}
              />
            ))}
          <UnstyledButton onClick={() => setDialog({ style: null })} aria-label="Add your own">
            <Paper h={256} radius="md" style={{ border: `2px dashed ${palette.neutral.darkBlue}`, display: "flex", alignItems: "center", justifyContent: "center" }}>
              <Stack align="center" gap={4}>
                <IconPlus size={28} />
                <Text fw={600}>Add your own</Text>
              </Stack>
            </Paper>
          </UnstyledButton>
        </SimpleGrid>
      </Collapse>
      <TextStyleDialog opened={dialog !== null} style={dialog?.style ?? null} onClose={() => setDialog(null)} />
    </Stack>
  );
}
