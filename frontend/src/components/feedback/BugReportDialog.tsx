// The bug-report form: sent straight to the error-report service as user feedback.
import { Box, Button, Group, Modal, Stack, Text, TextInput, Textarea } from "@mantine/core";
import { useEffect, useRef, useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { focusAtOnce } from "../../hooks/useDialogOpening";
import { sendBugReport } from "../../services/telemetry/bugReport";
import { reportMessage } from "../../services/telemetry/errorReports";
import { notifyError, notifySuccess } from "../notifications";
import { EMPTY_BUG_REPORT, validateBugReport, type BugReportValues, type FormErrors } from "./feedbackForm";

export function BugReportDialog({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  const info = useAppSelector((s) => s.user.info);
  const [values, setValues] = useState<BugReportValues>(EMPTY_BUG_REPORT);
  const [errors, setErrors] = useState<FormErrors<BugReportValues>>({});
  const [sending, setSending] = useState(false);
  const touched = useRef(false);
  const associatedEventId = useRef<string | undefined>(undefined);

  useEffect(() => {
    if (!opened) return;
    associatedEventId.current = reportMessage("Bug report modal opened");
    if (info && !touched.current) {
      setValues((v) => ({ ...v, name: [info.first_name, info.last_name].filter(Boolean).join(" "), email: info.email }));
    }
  }, [opened, info]);

  const set = (key: keyof BugReportValues, value: string) => {
    touched.current = true;
    setValues((v) => ({ ...v, [key]: value }));
  };
  const clearAndClose = () => {
    setValues(EMPTY_BUG_REPORT);
    setErrors({});
    touched.current = false;
    onClose();
  };

  const submit = async () => {
    const found = validateBugReport(values);
    setErrors(found);
    if (Object.keys(found).length) return;
    setSending(true);
    try {
      const id = await sendBugReport({ ...values, associatedEventId: associatedEventId.current });
      console.log("Feedback sent with ID:", id);
      clearAndClose();
      notifySuccess("Bug report submitted.");
    } catch (error) {
      console.error("Failed to submit feedback:", error);
      // The form stays open with what was typed, so the user can send it again.
      notifyError("Could not send the bug report. Please check your connection and try again.");
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal opened={opened} onClose={clearAndClose} size="md" withCloseButton={false}>
      <Box onMouseDown={(e) => e.stopPropagation()} onDoubleClick={(e) => e.stopPropagation()}>
        <Stack>
          <div>
            <Text fw={600} size="lg">
              Report a Bug
            </Text>
            <Text size="sm" c="dimmed">
              Help us improve by reporting issues you encounter.
            </Text>
          </div>
          <TextInput label="Name" placeholder="Your name" value={values.name} error={errors.name} onChange={(e) => set("name", e.currentTarget.value)} />
          <TextInput label="Email" placeholder="you@example.com" value={values.email} error={errors.email} onChange={(e) => set("email", e.currentTarget.value)} />
          {/* Name and e-mail are usually filled in already: the keys typed at once go to the message. */}
          <Textarea
            label="Message"
            placeholder="Describe the issue in detail..."
            autosize
            minRows={5}
            value={values.message}
            error={errors.message}
            onChange={(e) => set("message", e.currentTarget.value)}
            ref={focusAtOnce}
            data-autofocus
          />
          <Group justify="flex-end">
            <Button variant="default" onClick={clearAndClose}>
              Cancel
            </Button>
            <Button loading={sending} onClick={submit}>
              Report
            </Button>
          </Group>
        </Stack>
      </Box>
    </Modal>
  );
}
