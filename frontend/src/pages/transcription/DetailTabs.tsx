// The pill-shaped tab row of the detail page.
import { Button, Group } from "@mantine/core";
import type { ComponentType } from "react";
import { palette } from "../../utils/palette";

export interface DetailTab {
  id: string;
  label: string;
  icon: ComponentType<{ size?: number }>;
}

interface Props {
  activeTab: string;
  onTabChange: (id: string) => void;
  tabs: ReadonlyArray<DetailTab>;
}

export function DetailTabs({ activeTab, onTabChange, tabs }: Props) {
  return (
    <Group gap="xs" role="tablist">
      {tabs.map(({ id, label, icon: Icon }) => {
        const active = id === activeTab;
        return (
          <Button
            key={id}
            role="tab"
            aria-selected={active}
            radius="xl"
            size="compact-sm"
            leftSection={<Icon size={16} />}
            color={active ? palette.primary[500] : "dark"}
            variant={active ? "filled" : "subtle"}
            style={active ? undefined : { backgroundColor: `color-mix(in srgb, ${palette.neutral.darkBlue} 30%, transparent)` }}
            onClick={() => onTabChange(id)}
          >
            {label}
          </Button>
        );
      })}
    </Group>
  );
}
