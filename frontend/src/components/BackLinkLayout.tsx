// A page frame that starts with a link back to where the user came from.
import { Button, Stack } from "@mantine/core";
import { IconArrowLeft } from "@tabler/icons-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";

interface Props {
  backButtonLabel: string;
  backNavigatePath: string;
  children: ReactNode;
}

export function BackLinkLayout({ backButtonLabel, backNavigatePath, children }: Props) {
  const navigate = useNavigate();
  return (
    <Stack h="100%" w="100%" px={20} gap="xs" style={{ minHeight: 0 }}>
      <div>
        <Button variant="subtle" color="gray" size="compact-sm" leftSection={<IconArrowLeft size={16} />} onClick={() => navigate(backNavigatePath)}>
          {backButtonLabel}
        </Button>
      </div>
      {children}
    </Stack>
  );
}
