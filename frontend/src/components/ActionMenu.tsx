// The row action menu of lists and detail pages: groups of items, danger items behind a
// confirmation bubble. Clicks never reach the row underneath.
import { ActionIcon, Button, Menu } from "@mantine/core";
import { IconDotsVertical } from "@tabler/icons-react";
import { useState, type MouseEvent, type ReactNode } from "react";
import { palette } from "../utils/palette";
import { ConfirmPopover } from "./ConfirmPopover";

interface BaseItem {
  label: string;
  leftSection?: ReactNode;
  rightSection?: ReactNode;
  show?: boolean;
}
export interface PlainAction<T> extends BaseItem {
  danger?: false;
  onClick: (value: T) => void;
}
export interface DangerAction<T> extends BaseItem {
  danger: true;
  confirmTitle: string;
  confirmDescription: string;
  onConfirm: (value: T) => unknown | Promise<unknown>;
}
export type ActionItem<T> = PlainAction<T> | DangerAction<T>;
export interface ActionGroup<T> {
  label?: string;
  items: ActionItem<T>[];
}

interface Props<T> {
  actionGroups: ActionGroup<T>[];
  value: T;
  label?: string;
}

const stop = (e: MouseEvent) => e.stopPropagation();

export function ActionMenu<T>({ actionGroups, value, label }: Props<T>) {
  const [opened, setOpened] = useState(false);
  return (
    <Menu opened={opened} onChange={setOpened} closeOnItemClick={false} position="bottom-end" withinPortal>
      <Menu.Target>
        {label ? (
          <Button size="compact-xs" variant="subtle" onClick={stop}>
            {label}
          </Button>
        ) : (
          <ActionIcon variant="subtle" color="gray" aria-label="Actions" onClick={stop}>
            <IconDotsVertical size={16} />
          </ActionIcon>
        )}
      </Menu.Target>
      <Menu.Dropdown onClick={stop}>
        {actionGroups.map((group, g) => {
          const items = group.items.filter((item) => item.show !== false);
          if (!items.length) return null;
          return (
            <div key={group.label ?? g}>
              {group.label && <Menu.Label>{group.label}</Menu.Label>}
              {items.map((item) =>
                item.danger ? (
                  <ConfirmPopover key={item.label} title={item.confirmTitle} description={item.confirmDescription} confirmColor={palette.error[500]} withinPortal={false} onConfirm={() => item.onConfirm(value)}>
                    <Menu.Item color={palette.error[500]} leftSection={item.leftSection} rightSection={item.rightSection}>
                      {item.label}
                    </Menu.Item>
                  </ConfirmPopover>
                ) : (
                  <Menu.Item
                    key={item.label}
                    leftSection={item.leftSection}
                    rightSection={item.rightSection}
                    onClick={() => {
                      setOpened(false);
                      item.onClick(value);
                    }}
                  >
                    {item.label}
                  </Menu.Item>
                ),
              )}
            </div>
          );
        })}
      </Menu.Dropdown>
    </Menu>
  );
}
