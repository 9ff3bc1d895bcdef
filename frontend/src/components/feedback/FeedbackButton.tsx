// Opens the feedback form: in the title bar (with a callout until feedback was given) or plain.
import { ActionIcon, Box, Button, Group, Text, Tooltip } from "@mantine/core";
import { IconMessage } from "@tabler/icons-react";
import { lazy, Suspense, useEffect, useState } from "react";
import { useAppServices } from "../../app/appServices";
import { useAnalytics } from "../../hooks/useAnalytics";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { palette } from "../../utils/palette";

const FeedbackDialog = lazy(() => import("./FeedbackDialog"));

export const HAS_SENT_FEEDBACK_KEY = "hasSentFeedback";

interface Props {
  variant?: "header" | "normal";
  hiddenOnSubmit?: boolean;
  disabled?: boolean;
  className?: string;
}

export function FeedbackButton({ variant = "normal", hiddenOnSubmit = true, disabled, className }: Props) {
  const { getFromUserStore, saveToUserStore } = useAppServices();
  const { capture } = useAnalytics();
  // Until the store answers, feedback counts as sent (the header button stays hidden).
  const [hasSent, setHasSent] = useState(true);
  const [dialog, setDialog] = useState<{ hasSentFeedback: boolean } | null>(null);

  useEffect(() => {
    let live = true;
    getFromUserStore?.(HAS_SENT_FEEDBACK_KEY).then(
      (value) => live && setHasSent(value === true),
      (error) => console.error("Failed to read hasSentFeedback:", error),
    );
    return () => {
      live = false;
    };
  }, [getFromUserStore]);

  const onSent = () => {
    setHasSent(true);
    saveToUserStore?.(HAS_SENT_FEEDBACK_KEY, true).catch((error) => console.error("Failed to save hasSentFeedback:", error));
  };

  // Loaded on first use: the form is rarely opened.
  const dialogElement = dialog && (
    <Suspense fallback={null}>
      <FeedbackDialog opened hasSentFeedback={dialog.hasSentFeedback} onClose={() => setDialog(null)} onSent={onSent} />
    </Suspense>
  );

  if (hiddenOnSubmit && hasSent) return dialogElement;

  if (variant === "header") {
    return (
      <Group gap={6} wrap="nowrap" className={className} style={{ flexShrink: 0 }}>
        <Box style={{ position: "relative", background: palette.quorelGreen, color: palette.primary[950], borderRadius: 4, padding: "2px 6px" }}>
          <Text size="10px" fw={700}>
            CLICK THIS
          </Text>
          <Box style={{ position: "absolute", right: -5, top: "50%", transform: "translateY(-50%)", width: 0, height: 0, borderTop: "5px solid transparent", borderBottom: "5px solid transparent", borderLeft: `5px solid ${palette.quorelGreen}` }} />
        </Box>
        <Tooltip label="Send feedback" position="bottom">
          <ActionIcon
            variant="subtle"
            aria-label="Send feedback"
            disabled={disabled}
            style={disabled ? { opacity: 0.5, pointerEvents: "none", background: "transparent" } : undefined}
            onClick={() => setDialog({ hasSentFeedback: hasSent })}
          >
            <IconMessage size={18} />
          </ActionIcon>
        </Tooltip>
        {dialogElement}
      </Group>
    );
  }

  return (
    <>
      <Button
        variant="default"
        className={className}
        disabled={disabled}
        leftSection={<IconMessage size={16} />}
        onClick={() => {
          setDialog({ hasSentFeedback: true });
          capture(AnalyticsEvent.FEEDBACK_OPEN);
        }}
      >
        Submit feedback
      </Button>
      {dialogElement}
    </>
  );
}
