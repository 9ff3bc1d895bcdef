// The row action menu of lists and detail pages: groups of items, danger items behind a
// confirmation bubble. Clicks never reach the row underneath. A list shows dozens of these, so
// each is only its button until first opened: the menu machinery (floating position, focus
// handling, items) is built on demand.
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

// An element, not a component of its own: the menu's target hands its ref and handlers to it.
function trigger(label: string | undefined, onClick: (e: MouseEvent) => void) {
  return label ? (
    <Button size="compact-xs" variant="subtle" onClick={onClick}>
      {label}
    </Button>
  ) : (
    <ActionIcon variant="subtle" color="gray" aria-label="Actions" onClick={onClick}>
      <IconDotsVertical size={16} />
    </ActionIcon>
  );
}

export function ActionMenu<T>({ actionGroups, value, label }: Props<T>) {
  const [opened, setOpened] = useState(false);
  const [built, setBuilt] = useState(false);
  if (!built) {
    return trigger(label, (e) => {
      stop(e);
      setBuilt(true);
      setOpened(true);
    });
  }
  return (
    <Menu opened={opened} onChange={setOpened} closeOnItemClick={false} position="bottom-end" withinPortal>
      <Menu.Target>
        {trigger(label, stop)}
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
