// The navigation column of the main layout: organization, pages, projects, help.
import { Box, Collapse, Group, ScrollArea, Stack, Text, Tooltip, UnstyledButton } from "@mantine/core";
import { useEffect, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { useAppSelector } from "../app/hooks";
import { useAppServices } from "../app/appServices";
import { projectColor, projectIcon } from "../components/projects/projectAppearance";
import { palette } from "../utils/palette";
import { OrganizationSwitcher } from "./OrganizationSwitcher";
import { helpItem, sidebarItems, sidebarProjects, type SidebarItem } from "./sidebarItems";

export const SIDEBAR_OPEN_WIDTH = 220;
export const SIDEBAR_COLLAPSED_WIDTH = 60;

const noProjects = () => undefined;

function ItemButton({ item, active, collapsed, disabled, onClick, icon, children }: { item: SidebarItem; active: boolean; collapsed: boolean; disabled: boolean; onClick: () => void; icon?: ReactNode; children?: ReactNode }) {
  const Icon = item.icon;
  const button = (
    <UnstyledButton
      aria-label={item.label}
      aria-current={active ? "page" : undefined}
      disabled={disabled}
      onClick={onClick}
      px={collapsed ? 0 : "sm"}
      py={8}
      style={{
        display: "flex",
        alignItems: "center",
        justifyContent: collapsed ? "center" : "flex-start",
        gap: 10,
        borderRadius: 8,
        width: "100%",
        background: active ? "white" : "transparent",
        opacity: disabled ? 0.5 : 1,
        cursor: disabled ? "not-allowed" : "pointer",
      }}
    >
      {icon ?? <Icon size={20} />}
      {!collapsed && (
        <Text size="sm" fw={active ? 600 : 500} truncate>
          {children ?? item.label}
        </Text>
      )}
    </UnstyledButton>
  );
  return collapsed ? (
    <Tooltip label={item.label} position="right">
      {button}
    </Tooltip>
  ) : (
    button
  );
}

export function Sidebar({ collapsed, recording }: { collapsed: boolean; recording: boolean }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const selectedId = useAppSelector((s) => s.user.selectedOrganizationId);
  const projects = sidebarProjects((useAppServices().useProjects ?? noProjects)(selectedId));
  const [projectsOpen, setProjectsOpen] = useState(() => pathname.startsWith("/projects"));

  useEffect(() => {
    if (pathname.startsWith("/projects")) setProjectsOpen(true);
  }, [pathname]);

  const grouped = !collapsed && projects.length > 0;

  return (
    <Stack h="100%" gap="sm" py="sm" px={collapsed ? 8 : 12} style={{ background: palette.neutral.lightGrey }} data-testid="sidebar" data-collapsed={collapsed}>
      <OrganizationSwitcher collapsed={collapsed} disabled={recording} />
      <ScrollArea style={{ flex: 1 }}>
        <Stack gap={2}>
          {sidebarItems.map((item) => (
            <Box key={item.path}>
              <ItemButton
                item={item}
                collapsed={collapsed}
                active={pathname === item.path}
                disabled={recording}
                onClick={() => {
                  navigate(item.path);
                  if (item.path === "/projects" && grouped) setProjectsOpen((o) => !o);
                }}
              />
              {item.path === "/projects" && grouped && (
                <Collapse expanded={projectsOpen}>
                  <Stack gap={2} pl="md" mt={2}>
                    {projects.map((project) => {
                      const color = projectColor(project.display_color);
                      const ProjectIcon = projectIcon(project.display_icon);
                      const path = `/projects/${project.id}`;
                      return (
                        <ItemButton
                          key={project.id}
                          item={{ label: project.name, icon: ProjectIcon, path }}
                          collapsed={false}
                          active={pathname === path}
                          disabled={recording}
                          onClick={() => navigate(path)}
                          icon={<ProjectIcon size={16} color={color} />}
                        >
                          <Group gap={6} wrap="nowrap" component="span">
                            <span style={{ overflow: "hidden", textOverflow: "ellipsis" }}>{project.name}</span>
                            <Box component="span" w={6} h={6} style={{ borderRadius: 3, background: color, flexShrink: 0 }} />
                          </Group>
                        </ItemButton>
                      );
                    })}
                  </Stack>
                </Collapse>
              )}
            </Box>
          ))}
        </Stack>
      </ScrollArea>
      <ItemButton item={helpItem} collapsed={collapsed} active={pathname === helpItem.path} disabled={recording} onClick={() => navigate(helpItem.path)} />
    </Stack>
  );
}
