// The in-app feedback form, answered through analytics.
import { Box, Button, Group, Modal, SimpleGrid, Stack, Text, TextInput, Textarea, UnstyledButton } from "@mantine/core";
import { useState, type ReactNode } from "react";
import { useAnalytics } from "../../hooks/useAnalytics";
import { focusAtOnce } from "../../hooks/useDialogOpening";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { notifyError, notifySuccess } from "../notifications";
import { EMPTY_FEEDBACK, HEARING_OPTIONS, OCCUPATIONS, validateFeedback, type FeedbackValues, type FormErrors } from "./feedbackForm";
import { FeedbackMeter } from "./FeedbackMeter";

interface Props {
  opened: boolean;
  hasSentFeedback: boolean;
  onClose: () => void;
  onSent: () => void;
}

function Choices({ label, options, value, error, onChange }: { label: string; options: ReadonlyArray<readonly [string, string]>; value: string | null; error?: string; onChange: (v: string) => void }) {
  return (
    <Stack gap={4} role="radiogroup" aria-label={label}>
      <Text size="sm" fw={500}>
        {label}
      </Text>
      <SimpleGrid cols={options.length > 3 ? 3 : options.length} spacing="xs">
        {options.map(([key, text]) => (
          <UnstyledButton
            key={key}
            role="radio"
            aria-checked={value === key}
            onClick={() => onChange(key)}
            p="xs"
            style={{ border: `1px solid ${value === key ? "var(--mantine-color-primary-5)" : "var(--mantine-color-gray-3)"}`, borderRadius: 8, fontSize: 13 }}
          >
            {text}
          </UnstyledButton>
        ))}
      </SimpleGrid>
      {error && (
        <Text size="xs" c="red">
          {error}
        </Text>
      )}
    </Stack>
  );
}

function StopPropagation({ children }: { children: ReactNode }) {
  // Presses and double clicks inside the dialog must not reach the title bar behind it.
  return (
    <Box onMouseDown={(e) => e.stopPropagation()} onDoubleClick={(e) => e.stopPropagation()}>
      {children}
    </Box>
  );
}

export default function FeedbackDialog({ opened, hasSentFeedback, onClose, onSent }: Props) {
  const { capture } = useAnalytics();
  const [values, setValues] = useState<FeedbackValues>(EMPTY_FEEDBACK);
  const [errors, setErrors] = useState<FormErrors<FeedbackValues>>({});
  const [askedSure, setAskedSure] = useState(false);
  const [sending, setSending] = useState(false);

  const set = <K extends keyof FeedbackValues>(key: K, value: FeedbackValues[K]) => setValues((v) => ({ ...v, [key]: value }));
  const reset = () => {
    setValues(EMPTY_FEEDBACK);
    setErrors({});
    setAskedSure(false);
  };
  const finish = () => {
    reset();
    onSent();
    onClose();
  };
  // Escape only puts the form away: it is neither a refusal nor feedback, so it is asked again.
  const dismiss = () => {
    reset();
    onClose();
  };

  const decline = () => {
    if (!hasSentFeedback && !askedSure) {
      setAskedSure(true);
      return;
    }
    capture(AnalyticsEvent.FEEDBACK_REFUSE);
    finish();
  };

  const send = async () => {
    const found = validateFeedback(values);
    setErrors(found);
    if (Object.keys(found).length) return;
    setSending(true);
    try {
      capture(AnalyticsEvent.FEEDBACK_SUBMIT, {
        message: values.message,
        use_case: values.useCase,
        occupation: values.occupation,
        ...(values.occupation === "other" ? { occupation_other: values.occupationOther } : {}),
        hearing_impaired: values.hearingImpaired,
      });
      finish();
      notifySuccess("Thanks for your feedback!");
    } catch (error) {
      console.error("Failed to submit feedback:", error);
      notifyError("Could not send your feedback. Please try again.");
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal opened={opened} onClose={dismiss} size="lg" withCloseButton={false} closeOnClickOutside={false}>
      <StopPropagation>
        <Stack>
          <div>
            <Text fw={600} size="lg">
              Help us make the app better
            </Text>
            <Text size="sm" c="dimmed">
              We'd love to hear your thoughts. It takes 30 seconds.
            </Text>
          </div>
          <TextInput
            label="What are you using the app for?"
            placeholder="e.g. meeting notes, interviews, dictation..."
            value={values.useCase}
            error={errors.useCase}
            onChange={(e) => set("useCase", e.currentTarget.value)}
            ref={focusAtOnce}
            data-autofocus
          />
          <Choices label="What best describes you?" options={OCCUPATIONS} value={values.occupation} error={errors.occupation} onChange={(v) => set("occupation", v)} />
          {values.occupation === "other" && (
            <TextInput label="Please specify" placeholder="Tell us more..." maxLength={200} value={values.occupationOther} error={errors.occupationOther} onChange={(e) => set("occupationOther", e.currentTarget.value)} />
          )}
          <Choices label="Do you have any hearing difficulties?" options={HEARING_OPTIONS} value={values.hearingImpaired} error={errors.hearingImpaired} onChange={(v) => set("hearingImpaired", v)} />
          <Textarea
            label={
              <Group gap="sm" component="span">
                <span>Your feedback (anything)</span>
                <FeedbackMeter length={values.message.length} />
              </Group>
            }
            placeholder="Share your thoughts..."
            autosize
            minRows={5}
            maxLength={2000}
            value={values.message}
            error={errors.message}
            onChange={(e) => set("message", e.currentTarget.value)}
          />
          <Group justify={askedSure ? "space-between" : "flex-end"}>
            <Button variant="subtle" c="dimmed" style={{ opacity: 0.5 }} onClick={decline}>
              {askedSure ? "Are you sure?" : "No thanks"}
            </Button>
            <Button loading={sending} onClick={send}>
              Send feedback
            </Button>
          </Group>
        </Stack>
      </StopPropagation>
    </Modal>
  );
}
