// The selected organization at the top of the sidebar, with a menu to switch when there are several.
import { Box, Group, Menu, Text, ThemeIcon, Tooltip, UnstyledButton } from "@mantine/core";
import { IconCheck, IconChevronDown, IconUserCircle, IconUsersGroup } from "@tabler/icons-react";
import { useAppSelector } from "../app/hooks";
import { useAppServices } from "../app/appServices";
import { AnalyticsEvent, trackEvent } from "../services/telemetry/analytics";
import type { Membership } from "../state/types";

const disabledStyle = { opacity: 0.5, pointerEvents: "none" as const };

export function OrganizationSwitcher({ collapsed, disabled }: { collapsed: boolean; disabled?: boolean }) {
  const info = useAppSelector((s) => s.user.info);
  const selectedId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { switchOrganization } = useAppServices();
  const selected = info?.memberships.find((m) => m.organization_id === selectedId);
  if (!info || !selectedId || !selected) return null;

  const several = info.memberships.length > 1;
  const OrgIcon = selected.is_personal ? IconUserCircle : IconUsersGroup;
  const icon = <OrgIcon size={20} color="var(--mantine-color-primary-5)" />;

  const pick = async (membership: Membership) => {
    if (membership.organization_id === selectedId || !switchOrganization) return;
    try {
      await switchOrganization(membership);
      // Told under the organization switched to, not the one this render was made for.
      trackEvent(AnalyticsEvent.ORGANIZATION_CHANGE, { organizationId: membership.organization_id, membership });
    } catch (error) {
      console.error("Failed to switch organization:", error);
    }
  };

  const menu = (width: number) => (
    <Menu.Dropdown>
      <Menu.Label>Switch Organization</Menu.Label>
      {info.memberships.map((m) => (
        <Menu.Item key={m.organization_id} onClick={() => void pick(m)} rightSection={m.organization_id === selectedId ? <IconCheck size={14} aria-label="selected" /> : null}>
          <Text size="sm" truncate maw={width === 220 ? 150 : 150}>
            {m.organization_name}
          </Text>
        </Menu.Item>
      ))}
    </Menu.Dropdown>
  );

  if (collapsed) {
    const tile = (
      <ThemeIcon size={36} variant="light" radius="md" style={disabled ? disabledStyle : undefined}>
        {icon}
      </ThemeIcon>
    );
    if (!several) return <Tooltip label={selected.organization_name} position="right">{tile}</Tooltip>;
    return (
      <Menu position="right-start" width={220} disabled={disabled}>
        <Menu.Target>
          <Tooltip label={selected.organization_name} position="right">
            <UnstyledButton aria-label={selected.organization_name} disabled={disabled}>
              {tile}
            </UnstyledButton>
          </Tooltip>
        </Menu.Target>
        {menu(220)}
      </Menu>
    );
  }

  if (!several) {
    return (
      <Group gap={8} wrap="nowrap" px="xs">
        {icon}
        <Text size="sm" fw={500} truncate>
          {selected.organization_name}
        </Text>
      </Group>
    );
  }

  return (
    <Box px="xs">
      <Text size="xs" c="dimmed" mb={2}>
        Organization
      </Text>
      <Menu position="bottom-start" width={200} disabled={disabled}>
        <Menu.Target>
          <UnstyledButton w="100%" disabled={disabled} style={disabled ? disabledStyle : undefined}>
            <Group gap={8} wrap="nowrap">
              {icon}
              <Text size="sm" fw={500} truncate style={{ flex: 1 }}>
                {selected.organization_name}
              </Text>
              <IconChevronDown size={14} />
            </Group>
          </UnstyledButton>
        </Menu.Target>
        {menu(200)}
      </Menu>
    </Box>
  );
}
