// A selectable card of the feature onboardings.
import { Paper, Text, UnstyledButton } from "@mantine/core";
import { palette } from "../../utils/palette";

interface Props {
  title: string;
  description?: string;
  selected: boolean;
  onClick?: () => void;
}

export function FeatureCard({ title, description, selected, onClick }: Props) {
  return (
    <UnstyledButton onClick={onClick} aria-pressed={selected} w="100%">
      <Paper p="md" radius={20} style={{ background: palette.primary[50], border: `2px solid ${selected ? palette.primary[500] : "transparent"}` }}>
        <Text fz={16} fw={700}>
          {title}
        </Text>
        {description && <Text fz={14}>{description}</Text>}
      </Paper>
    </UnstyledButton>
  );
}
