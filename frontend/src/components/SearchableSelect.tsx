// A compact drop-down of options with an optional search field; the field shows the chosen
// option (or the placeholder) and a chevron.
import { Combobox, Group, InputBase, ScrollArea, Text, useCombobox } from "@mantine/core";
import { IconChevronDown } from "@tabler/icons-react";
import { useState, type ReactNode } from "react";
import { filterOptions, type SelectOption } from "./searchableSelectFilter";

interface Props {
  value: string | null;
  onChange: (value: string) => void;
  options: readonly SelectOption[];
  placeholder?: string;
  searchable?: boolean;
  searchPlaceholder?: string;
  emptyMessage?: string;
  disabled?: boolean;
  variant?: "default" | "outline";
  renderSelected?: (option: SelectOption) => ReactNode;
  "aria-label"?: string;
}

export function SearchableSelect({
  value,
  onChange,
  options,
  placeholder = "Select",
  searchable = false,
  searchPlaceholder = "Search...",
  emptyMessage = "No results found",
  disabled = false,
  variant = "default",
  renderSelected,
  "aria-label": ariaLabel,
}: Props) {
  const [search, setSearch] = useState("");
  const combobox = useCombobox({
    onDropdownClose: () => {
      setSearch("");
      combobox.resetSelectedOption();
    },
    onDropdownOpen: () => {
      if (searchable) combobox.focusSearchInput();
    },
  });
  const selected = options.find((o) => o.value === value);
  const shown = filterOptions(options, search);

  return (
    <Combobox
      store={combobox}
      width="max-content"
      position="bottom-start"
      disabled={disabled}
      onOptionSubmit={(chosen) => {
        onChange(chosen);
        combobox.closeDropdown();
      }}
    >
      <Combobox.Target>
        <InputBase
          component="button"
          type="button"
          pointer
          size="xs"
          variant={variant === "outline" ? "default" : "filled"}
          disabled={disabled}
          aria-label={ariaLabel}
          rightSection={<IconChevronDown size={14} />}
          rightSectionPointerEvents="none"
          onClick={() => !disabled && combobox.toggleDropdown()}
        >
          {selected ? (
            renderSelected ? (
              renderSelected(selected)
            ) : (
              selected.label
            )
          ) : (
            <Text span size="xs" c="dimmed">
              {placeholder}
            </Text>
          )}
        </InputBase>
      </Combobox.Target>
      <Combobox.Dropdown miw={180}>
        {searchable && <Combobox.Search value={search} onChange={(e) => setSearch(e.currentTarget.value)} placeholder={searchPlaceholder} />}
        <Combobox.Options>
          <ScrollArea.Autosize mah={200} type="scroll">
            {shown.length === 0 ? (
              <Combobox.Empty>{emptyMessage}</Combobox.Empty>
            ) : (
              shown.map((o) => (
                <Combobox.Option key={o.value} value={o.value} active={o.value === value}>
                  <Group gap="xs" wrap="nowrap">
                    <Text size="sm" fw={o.value === value ? 600 : undefined}>
                      {o.label}
                    </Text>
                  </Group>
                </Combobox.Option>
              ))
            )}
          </ScrollArea.Autosize>
        </Combobox.Options>
      </Combobox.Dropdown>
    </Combobox>
  );
}
