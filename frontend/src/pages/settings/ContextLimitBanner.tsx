// Tells how close the dictionary is to the context limit.
import { Alert } from "@mantine/core";
import { IconAlertTriangle } from "@tabler/icons-react";
import { CONTEXT_LIMIT, CONTEXT_WARNING_LENGTH } from "../../services/settings/context";

export function ContextLimitBanner({ length, atLimit }: { length: number; atLimit: boolean }) {
  if (length < CONTEXT_WARNING_LENGTH) return null;
  const color = atLimit ? "red" : "orange";
  return (
    <Alert color={color} variant="light" icon={<IconAlertTriangle size={18} />} role="status">
      {atLimit
        ? `Context limit exceeded (${length}/${CONTEXT_LIMIT} characters). Remove some content to continue.`
        : `Approaching context limit (${length}/${CONTEXT_LIMIT} characters).`}
    </Alert>
  );
}
