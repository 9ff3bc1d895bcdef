// Filter a list by the organization's tags: a filter button with the number chosen, a menu of
// check boxes that stays open while the user picks.
import { ActionIcon, Checkbox, Indicator, Menu, Text } from "@mantine/core";
import { IconFilter } from "@tabler/icons-react";
import { useState } from "react";

export interface TagOption {
  value: string;
  label: string;
}

interface Props {
  tagOptions: TagOption[];
  selectedTagIds: string[];
  onTagToggle: (id: string) => void;
  onClear: () => void;
}

export function TagFilterMenu({ tagOptions, selectedTagIds, onTagToggle, onClear }: Props) {
  const selected = selectedTagIds.length;
  // Held here: the list under the menu re-renders with every pick, and the menu stays open.
  const [opened, setOpened] = useState(false);
  return (
    <Menu opened={opened} onChange={setOpened} closeOnItemClick={false} position="bottom-end" withinPortal>
      <Menu.Target>
        <Indicator label={selected} size={16} disabled={selected === 0} offset={4}>
          <ActionIcon size={36} variant="default" aria-label="Filter by tags">
            <IconFilter size={18} />
          </ActionIcon>
        </Indicator>
      </Menu.Target>
      <Menu.Dropdown mah={320} style={{ overflowY: "auto" }}>
        <Menu.Label>Filter by tags</Menu.Label>
        {tagOptions.length === 0 ? (
          <Menu.Item disabled>No tags available</Menu.Item>
        ) : (
          tagOptions.map((tag) => {
            const checked = selectedTagIds.includes(tag.value);
            return (
              <Menu.Item key={tag.value} onClick={() => onTagToggle(tag.value)} leftSection={<Checkbox size="xs" checked={checked} readOnly tabIndex={-1} aria-hidden />}>
                {tag.label}
              </Menu.Item>
            );
          })
        )}
        {selected > 0 && (
          <>
            <Menu.Divider />
            <Menu.Item onClick={onClear}>
              <Text size="sm" c="dimmed">
                Clear filter
              </Text>
            </Menu.Item>
          </>
        )}
      </Menu.Dropdown>
    </Menu>
  );
}
