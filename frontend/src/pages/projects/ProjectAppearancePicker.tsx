// A project's colour (hex, with swatches) and icon (a grid of the table's icons).
import { ColorInput, Input, ScrollArea, SimpleGrid, Stack, Tooltip, UnstyledButton } from "@mantine/core";
import { PROJECT_COLOR_SWATCHES, PROJECT_ICONS, projectColor, projectTint } from "../../components/projects/projectAppearance";

interface Props {
  color: string;
  icon: string;
  onColorChange: (color: string) => void;
  onIconChange: (icon: string) => void;
  colorError?: string;
}

export function ProjectAppearancePicker({ color, icon, onColorChange, onIconChange, colorError }: Props) {
  const drawn = projectColor(color);
  return (
    <Stack gap="sm">
      <ColorInput label="Color" format="hex" swatches={[...PROJECT_COLOR_SWATCHES]} swatchesPerRow={9} value={color} onChange={onColorChange} error={colorError} />
      <Input.Wrapper label="Icon">
        <ScrollArea.Autosize mah={260} type="auto">
          <SimpleGrid cols={8} spacing={4} verticalSpacing={4} role="radiogroup" aria-label="Icon">
            {PROJECT_ICONS.map(({ value, label, icon: Icon }) => {
              const selected = value === icon;
              return (
                <Tooltip key={value} label={label} openDelay={400}>
                  <UnstyledButton
                    role="radio"
                    aria-checked={selected}
                    aria-label={label}
                    onClick={() => onIconChange(value)}
                    p={6}
                    style={{ borderRadius: 8, display: "flex", justifyContent: "center", background: selected ? projectTint(color, 0.13) : undefined }}
                  >
                    <Icon size={24} color={drawn} />
                  </UnstyledButton>
                </Tooltip>
              );
            })}
          </SimpleGrid>
        </ScrollArea.Autosize>
      </Input.Wrapper>
    </Stack>
  );
}
