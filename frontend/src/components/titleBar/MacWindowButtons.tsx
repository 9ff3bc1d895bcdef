// The three round window buttons of macOS (hidden in full screen).
import { Group, UnstyledButton } from "@mantine/core";
import { IconArrowsDiagonal, IconArrowsDiagonalMinimize2, IconMinus, IconX } from "@tabler/icons-react";
import { useState, type ReactNode } from "react";
import { windowActions } from "./windowActions";

function RoundButton({ color, title, glyph, onClick, hovered }: { color: string; title: string; glyph: ReactNode; onClick: () => void; hovered: boolean }) {
  return (
    <UnstyledButton
      aria-label={title}
      title={title}
      onClick={onClick}
      style={{ width: 12, height: 12, borderRadius: "50%", background: color, display: "flex", alignItems: "center", justifyContent: "center", color: "rgba(0,0,0,0.6)" }}
    >
      {hovered ? glyph : null}
    </UnstyledButton>
  );
}

export function MacWindowButtons({ fullscreen }: { fullscreen: boolean }) {
  const [hovered, setHovered] = useState(false);
  if (fullscreen) return null;
  return (
    <Group gap={8} onMouseEnter={() => setHovered(true)} onMouseLeave={() => setHovered(false)}>
      <RoundButton color="#FF5F57" title="Close" glyph={<IconX size={8} stroke={3} />} onClick={windowActions.hide} hovered={hovered} />
      <RoundButton color="#FEBC2E" title="Minimize" glyph={<IconMinus size={8} stroke={3} />} onClick={windowActions.minimize} hovered={hovered} />
      <RoundButton
        color="#28C840"
        title={fullscreen ? "Exit Fullscreen" : "Enter Fullscreen"}
        glyph={fullscreen ? <IconArrowsDiagonalMinimize2 size={8} stroke={3} /> : <IconArrowsDiagonal size={8} stroke={3} />}
        onClick={() => void windowActions.toggleFullscreen()}
        hovered={hovered}
      />
    </Group>
  );
}
