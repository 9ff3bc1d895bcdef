import { ActionIcon, Menu, Text } from "@mantine/core";
import { IconLogout, IconUser } from "@tabler/icons-react";
import { useAppSelector } from "../../app/hooks";
import { useAppServices } from "../../app/appServices";

export function AccountMenu({ disabled }: { disabled?: boolean }) {
  const info = useAppSelector((s) => s.user.info);
  const { logout } = useAppServices();
  const name = [info?.first_name, info?.last_name].filter(Boolean).join(" ");

  return (
    <Menu position="bottom-end" width={260} trigger="click" disabled={disabled}>
      <Menu.Target>
        <ActionIcon variant="subtle" aria-label="Account" disabled={disabled} style={disabled ? { opacity: 0.5, pointerEvents: "none", background: "transparent" } : undefined}>
          <IconUser size={18} />
        </ActionIcon>
      </Menu.Target>
      <Menu.Dropdown>
        {info && (
          <>
            <Menu.Label>
              {name ? (
                <>
                  <Text size="sm" fw={500} c="var(--mantine-color-text)">
                    {name}
                  </Text>
                  <Text size="xs" c="dimmed">
                    {info.email}
                  </Text>
                </>
              ) : (
                <Text size="sm">{info.email}</Text>
              )}
            </Menu.Label>
            <Menu.Divider />
          </>
        )}
        <Menu.Item
          color="red"
          leftSection={<IconLogout size={16} />}
          disabled={!logout}
          // Entries act on the press, not the release.
          onMouseDown={() => {
            if (logout) void logout();
          }}
        >
          Logout
        </Menu.Item>
      </Menu.Dropdown>
    </Menu>
  );
}
