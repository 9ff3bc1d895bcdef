// The picture and prompt where the list of sessions is empty; for users who may record, chevrons
// point down at the record button.
import { Center, Image, Stack, Text } from "@mantine/core";
import { IconChevronDown } from "@tabler/icons-react";
import picture from "../../assets/transcribe-no-content.svg";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { palette } from "../../utils/palette";

const CHEVRON_SHADES = [palette.primary[50], palette.primary[250], palette.primary[500]];

export function EmptySessionsState({ title }: { title: string }) {
  const { isViewer } = useOrganizationRole();
  return (
    <Center h="100%" style={{ pointerEvents: "none" }} data-testid="empty-sessions">
      <Stack align="center" gap="xs">
        <Image src={picture} alt="" maw={280} />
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
    </Center>
  );
}
