// The window buttons of Linux and Windows: minimise, full screen, close (which hides the window).
import { Group, UnstyledButton } from "@mantine/core";
import { IconMaximize, IconMinimize, IconMinus, IconX } from "@tabler/icons-react";
import { useState, type ReactNode } from "react";
import { windowActions } from "./windowActions";

function SquareButton({ title, onClick, children, hoverColor }: { title: string; onClick: () => void; children: ReactNode; hoverColor?: string }) {
  const [hovered, setHovered] = useState(false);
  return (
    <UnstyledButton
      aria-label={title}
      title={title}
      onClick={onClick}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        width: 48,
        height: 48,
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        color: hovered && hoverColor ? "white" : "var(--mantine-color-text)",
        background: hovered ? (hoverColor ?? "rgba(0,0,0,0.05)") : "transparent",
      }}
    >
      {children}
    </UnstyledButton>
  );
}

export function WindowButtons({ fullscreen }: { fullscreen: boolean }) {
  return (
    <Group gap={0} wrap="nowrap" data-no-drag style={{ flexShrink: 0 }}>
      <SquareButton title="Minimize" onClick={windowActions.minimize}>
        <IconMinus size={16} />
      </SquareButton>
      <SquareButton title={fullscreen ? "Exit Fullscreen" : "Enter Fullscreen"} onClick={() => void windowActions.toggleFullscreen()}>
        {fullscreen ? <IconMinimize size={16} /> : <IconMaximize size={16} />}
      </SquareButton>
      <SquareButton title="Close" onClick={windowActions.hide} hoverColor="#E81123">
        <IconX size={16} />
      </SquareButton>
    </Group>
  );
}
