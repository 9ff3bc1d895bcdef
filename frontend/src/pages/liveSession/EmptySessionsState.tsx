// The picture and prompt where the list of sessions is empty; for users who may record, chevrons
// point down at the record button.
import { Box, Image, Stack, Text } from "@mantine/core";
import { IconChevronDown } from "@tabler/icons-react";
import picture from "../../assets/transcribe-no-content.svg";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { palette } from "../../utils/palette";

const CHEVRON_SHADES = [palette.primary[50], palette.primary[250], palette.primary[500]];

/**
 * clearBottom: pixels at the bottom of the box that the recording panel covers. The prompt is
 * centred in the whole box while it fits above them; in a shorter box it moves up, and then the
 * picture gives up height, so the prompt stays in sight.
 */
export function EmptySessionsState({ title, clearBottom = 0 }: { title: string; clearBottom?: number }) {
  const { isViewer } = useOrganizationRole();
  return (
    <Stack h="100%" gap={0} align="center" style={{ pointerEvents: "none" }} data-testid="empty-sessions">
      <Box style={{ flex: "1 1 0" }} />
      <Stack align="center" gap="xs" mih={0} style={{ flexShrink: 1 }}>
        <Image src={picture} alt="" maw={280} mih={0} style={{ flexShrink: 1, objectFit: "contain" }} />
        <Text fw={600} size="lg" ta="center">
          {title}
        </Text>
        {!isViewer && (
          <>
            <Text c="dimmed" size="sm">
              Start recording here.
            </Text>
            <Stack gap={0} align="center">
              {CHEVRON_SHADES.map((color) => (
                <IconChevronDown key={color} size={22} color={color} style={{ marginTop: -8 }} />
              ))}
            </Stack>
          </>
        )}
      </Stack>
      <Box style={{ flex: "1 1 0", minHeight: clearBottom }} />
    </Stack>
  );
}
