// The permission steps' control: a placeholder while the state loads, "Allow" and "Open
// settings" while not granted, a green check once granted.
import { Button, Group, Skeleton, Stack, Text } from "@mantine/core";
import { IconCircleCheckFilled } from "@tabler/icons-react";
import { palette } from "../../utils/palette";

interface Props {
  isLoading: boolean;
  granted: boolean;
  onAllow: () => void;
  onOpenSettings: () => void;
}

export function GrantedRow({ isLoading, granted, onAllow, onOpenSettings }: Props) {
  if (isLoading) return <Skeleton h={36} w="100%" radius="md" data-testid="permission-loading" />;
  if (granted)
    return (
      <Group gap={8}>
        <IconCircleCheckFilled size={22} color={palette.success[500]} />
        <Text fw={600} c={palette.success[500]}>
          Granted
        </Text>
      </Group>
    );
  return (
    <Stack gap="xs" w="100%">
      <Button fullWidth onClick={onAllow}>
        Allow
      </Button>
      <Button fullWidth variant="outline" onClick={onOpenSettings}>
        Open settings
      </Button>
    </Stack>
  );
}
