// Has the language model pick terms and general context out of a pasted text or a file, lets the
// user review them, and merges the terms into the dictionary ("dictionary" mode) or makes them
// the recording session's extra context ("session" mode).
import { ActionIcon, Button, Divider, FileButton, Group, Modal, Stack, Text, TextInput, Textarea, ThemeIcon } from "@mantine/core";
import { IconAlertTriangle, IconCheck, IconPlus, IconTrash } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";
import { useAppSelector } from "../app/hooks";
import { useDesktopSettings } from "../hooks/useDesktopSettings";
import { regionalApi } from "../services/api/regionalApi";
import { useRecording } from "../services/recording/RecordingContext";
import { isContextOverLimit, type SttContext, type SttContextEntry } from "../services/settings/context";
import { droppedSummary, extractContextFromFile, extractedSummary, extractionFileProblem, readExtractionAnswer, type ExtractedContext } from "../services/settings/contextExtraction";
import { cutSessionContext, mergeTermsIntoDictionary } from "../services/settings/dictionaryEdits";
import { useAppDispatch } from "../app/hooks";
import { ConfirmPopover } from "./ConfirmPopover";
import { TermChip } from "./TermChip";
import { notifyError, notifySuccess } from "./notifications";

export type ContextExtractionMode = "dictionary" | "session";

/** The recording session's extra context, as the live-session provider offers it. */
export interface SessionContextAccess {
  sessionContext: SttContext | null;
  setSessionContext: (context: SttContext | null) => void;
}

interface Props {
  opened: boolean;
  onClose: () => void;
  mode?: ContextExtractionMode;
  /** The session context to edit in "session" mode; by default the running recording session's. */
  session?: SessionContextAccess;
}

type Step = "input" | "editor" | "success";

const LIMIT_NOTICE = "Context limit reached. Remove some terms or context before adding more.";
const SHOWN_TERMS = 5;

const distinct = (terms: readonly string[]) => [...new Set(terms)];
const cleanTerms = (terms: readonly string[]) => distinct(terms.map((t) => t.trim()).filter(Boolean));
const cleanGeneral = (general: readonly SttContextEntry[]) => general.map((e) => ({ key: e.key.trim(), value: e.value })).filter((e) => e.key !== "");

export function ContextExtractionDialog(props: Props) {
  if (props.mode === "session" && !props.session) return <RecordingSessionDialog {...props} />;
  return <ExtractionDialog {...props} />;
}

// Session mode inside the recording provider: the live session's extra context.
function RecordingSessionDialog(props: Props) {
  const { sessionContext, setSessionContext } = useRecording();
  return <ExtractionDialog {...props} session={{ sessionContext, setSessionContext }} />;
}

function ExtractionDialog({ opened, onClose, mode = "dictionary", session }: Props) {
  const dispatch = useAppDispatch();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const regionBaseUrl = useAppSelector((s) => s.region.regionBaseUrl);
  const { settings, save } = useDesktopSettings();
  const isSession = mode === "session";

  const [step, setStep] = useState<Step>("input");
  const [fileName, setFileName] = useState<string | null>(null);
  const [pasted, setPasted] = useState("");
  const [terms, setTerms] = useState<string[]>([]);
  const [general, setGeneral] = useState<SttContextEntry[]>([]);
  const [newTerm, setNewTerm] = useState("");
  const [dropped, setDropped] = useState({ terms: 0, general: 0 });
  const [fileBusy, setFileBusy] = useState(false);
  const [textBusy, setTextBusy] = useState(false);
  const [applying, setApplying] = useState(false);
  // The stored dictionary as it is now (kept current by the settings hook), for the session cut.
  const stored = useRef<SttContext>(settings.context);
  stored.current = settings.context;
  const resetFile = useRef<() => void>(null);
  // Requests running now; closing aborts them, and an answer or failure of an aborted one shows nothing.
  const running = useRef(new Set<{ abort: () => void }>());
  const openedRun = useRef(0);

  const busy = fileBusy || textBusy;

  const empty = () => {
    setStep("input");
    setFileName(null);
    setPasted("");
    setTerms([]);
    setGeneral([]);
    setNewTerm("");
    setDropped({ terms: 0, general: 0 });
    resetFile.current?.();
  };

  // Each opening reads the session context.
  useEffect(() => {
    if (!opened) return;
    openedRun.current++;
    const existing = session?.sessionContext;
    if (isSession && existing && (existing.terms.length > 0 || (existing.general ?? []).length > 0)) {
      setTerms(distinct(existing.terms));
      setGeneral(existing.general ?? []);
      setStep("editor");
    } else setStep("input");
    // Only an opening rereads; later changes of the settings do not reset the dialog.
  }, [opened]);

  const close = () => {
    openedRun.current++;
    for (const request of running.current) request.abort();
    running.current.clear();
    setFileBusy(false);
    setTextBusy(false);
    empty();
    onClose();
  };

  const received = (answer: ExtractedContext) => {
    const extracted = readExtractionAnswer(answer);
    if (isSession) {
      const cut = cutSessionContext(stored.current, extracted.terms, extracted.general);
      setTerms(cut.terms);
      setGeneral(cut.general);
      setDropped({ terms: cut.droppedTerms, general: cut.droppedGeneral });
      setStep("success");
    } else {
      setTerms(extracted.terms);
      setGeneral(extracted.general);
      setStep("editor");
    }
  };

  const extractText = async () => {
    const text = pasted.trim();
    if (!text) return;
    if (!organizationId) {
      notifyError("No organization selected.");
      return;
    }
    const run = openedRun.current;
    const request = dispatch(regionalApi.endpoints.extractContextFromText.initiate({ organization_id: organizationId, text }));
    running.current.add(request);
    setTextBusy(true);
    try {
      const answer = await request.unwrap();
      if (run === openedRun.current) received(answer);
    } catch (error) {
      if (run !== openedRun.current) return;
      console.error("Failed to extract context:", error);
      notifyError("Failed to extract context from the text.");
    } finally {
      running.current.delete(request);
      if (run === openedRun.current) setTextBusy(false);
    }
  };

  const extractFile = async (file: File | null) => {
    if (!file) return;
    // Checked before a byte is read: the format, and a size the back end can take.
    const problem = extractionFileProblem(file);
    if (problem) {
      notifyError(problem);
      resetFile.current?.();
      return;
    }
    if (!organizationId) {
      notifyError("No organization selected.");
      return;
    }
    const run = openedRun.current;
    const controller = new AbortController();
    const request = { abort: () => controller.abort() };
    running.current.add(request);
    setFileName(file.name);
    setFileBusy(true);
    try {
      const answer = await extractContextFromFile({ regionBaseUrl, organizationId, file, signal: controller.signal });
      if (run === openedRun.current) received(answer);
    } catch (error) {
      if (run !== openedRun.current) return;
      console.error("Failed to extract context:", error);
      notifyError("Failed to extract context from the file.");
      setFileName(null);
      resetFile.current?.();
    } finally {
      running.current.delete(request);
      if (run === openedRun.current) setFileBusy(false);
    }
  };

  const addTerm = () => {
    const term = newTerm.trim();
    if (!term || terms.includes(term)) return;
    const candidate: SttContext = { terms: [...cleanTerms(terms).filter((t) => t !== term), term], general: cleanGeneral(general), text: "" };
    if (isContextOverLimit(candidate)) {
      notifyError(LIMIT_NOTICE);
      return;
    }
    setTerms([...terms, term]);
    setNewTerm("");
  };

  const clearAll = () => {
    if (isSession) session?.setSessionContext({ terms: [], general: [], text: "" });
    empty();
  };

  const apply = async () => {
    setApplying(true);
    try {
      const chosen = cleanTerms(terms);
      if (isSession) {
        if (!session) throw new Error("no recording session");
        session.setSessionContext({ terms: chosen, general: cleanGeneral(general), text: "" });
        notifySuccess("Extra context applied.");
      } else {
        const { context, refused } = mergeTermsIntoDictionary(settings.context, chosen);
        if (!(await save({ context }))) throw new Error("the dictionary could not be saved");
        if (refused > 0) notifyError(LIMIT_NOTICE);
        notifySuccess("Context merged into your dictionary.");
      }
      close();
    } catch (error) {
      console.error("Failed to merge context:", error);
      notifyError(isSession ? "Failed to add extra context." : "Failed to save merged context.");
    } finally {
      setApplying(false);
    }
  };

  const title = step === "success" ? "Context extracted!" : isSession && step === "editor" ? "Edit context" : isSession ? "Add notes to improve transcription" : "Extract context";
  const anyDropped = dropped.terms + dropped.general > 0;

  return (
    <Modal opened={opened} onClose={close} title={title} size="lg" radius="lg" closeOnClickOutside={false} closeButtonProps={{ "aria-label": "Close" }} centered>
      {step === "input" && (
        <Stack>
          <Text size="sm" c="dimmed">
            {isSession
              ? "Upload a file or paste text describing the topic of this recording. We'll extract key terms and context that will be merged with your dictionary from settings."
              : "Upload a file or paste text describing your work environment. We'll extract key terms and context for you to review and edit before merging with your existing dictionary."}
          </Text>
          <Stack gap={4} align="flex-start">
            <FileButton resetRef={resetFile} onChange={(file) => void extractFile(file)} accept=".txt,.md,.markdown,.pdf,.docx" disabled={busy}>
              {(props) => (
                <Button {...props} variant="default" loading={fileBusy} disabled={busy}>
                  {fileBusy ? "Extracting..." : "Choose a file"}
                </Button>
              )}
            </FileButton>
            {fileName && (
              <Text size="xs" c="dimmed">
                {fileName}
              </Text>
            )}
          </Stack>
          <Divider label="or paste text" labelPosition="center" />
          <Textarea
            aria-label="Text to extract from"
            placeholder="Paste or type text describing your context..."
            autosize
            minRows={4}
            maxRows={10}
            disabled={busy}
            value={pasted}
            onChange={(e) => setPasted(e.currentTarget.value)}
          />
          <Group justify="flex-end">
            <Button variant="default" disabled={busy} onClick={() => setStep("editor")}>
              Add manually
            </Button>
            <Button loading={textBusy} disabled={busy || !pasted.trim()} onClick={() => void extractText()}>
              Extract from text
            </Button>
          </Group>
        </Stack>
      )}

      {step === "success" && (
        <Stack align="center">
          <ThemeIcon size={56} radius="xl" color={anyDropped ? "orange" : "green"}>
            {anyDropped ? <IconAlertTriangle size={32} /> : <IconCheck size={32} />}
          </ThemeIcon>
          <Text ta="center">{extractedSummary(terms.length, general.length)}</Text>
          {anyDropped && (
            <Text ta="center" size="sm" c="orange">
              {droppedSummary(dropped.terms, dropped.general)}
            </Text>
          )}
          {terms.length > 0 && (
            <Stack gap={4} align="center">
              <Text fw={600} size="sm">
                Extracted terms
              </Text>
              <Group gap={6} justify="center">
                {terms.slice(0, SHOWN_TERMS).map((t) => (
                  <TermChip key={t} term={t} />
                ))}
                {terms.length > SHOWN_TERMS && <Text size="sm">+{terms.length - SHOWN_TERMS} more</Text>}
              </Group>
            </Stack>
          )}
          <Group>
            <Button variant="default" onClick={() => setStep("editor")}>
              Edit
            </Button>
            <Button loading={applying} onClick={() => void apply()}>
              Apply extra context
            </Button>
          </Group>
        </Stack>
      )}

      {step === "editor" && (
        <Stack>
          <Text size="sm" c="dimmed">
            {isSession ? "Review and edit the extracted terms and context before using them." : "Review and edit the extracted terms and context before merging with your existing dictionary."}
          </Text>
          {isSession && (
            <>
              <Group justify="space-between">
                <Text fw={600}>General context</Text>
                <Button size="compact-sm" variant="light" leftSection={<IconPlus size={14} />} onClick={() => setGeneral([...general, { key: "", value: "" }])}>
                  Add
                </Button>
              </Group>
              {general.length === 0 ? (
                <Text size="sm" c="dimmed">
                  No general context extracted.
                </Text>
              ) : (
                general.map((entry, i) => (
                  <Group key={i} wrap="nowrap" gap="xs">
                    <TextInput style={{ flex: 1 }} placeholder="Key" aria-label="Key" value={entry.key} onChange={(e) => setGeneral(general.map((g, j) => (j === i ? { ...g, key: e.currentTarget.value } : g)))} />
                    <TextInput style={{ flex: 2 }} placeholder="Value" aria-label="Value" value={entry.value} onChange={(e) => setGeneral(general.map((g, j) => (j === i ? { ...g, value: e.currentTarget.value } : g)))} />
                    <ActionIcon variant="subtle" color="red" aria-label="Remove entry" onClick={() => setGeneral(general.filter((_, j) => j !== i))}>
                      <IconTrash size={16} />
                    </ActionIcon>
                  </Group>
                ))
              )}
              <Divider />
            </>
          )}
          <Text fw={600}>Terms</Text>
          <Group wrap="nowrap" gap="xs">
            <TextInput
              style={{ flex: 1 }}
              placeholder="Add a term"
              aria-label="Add a term"
              value={newTerm}
              onChange={(e) => setNewTerm(e.currentTarget.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") addTerm();
              }}
            />
            <Button disabled={!newTerm.trim()} onClick={addTerm}>
              Add
            </Button>
          </Group>
          {terms.length === 0 ? (
            <Text size="sm" c="dimmed">
              No terms extracted.
            </Text>
          ) : (
            <Group gap={6}>
              {terms.map((t) => (
                <TermChip key={t} term={t} onRemove={(term) => setTerms(terms.filter((x) => x !== term))} />
              ))}
            </Group>
          )}
          <Group justify="space-between">
            <ConfirmPopover title="Clear extracted context?" description="This will clear all terms and general context so you can start over." onConfirm={clearAll}>
              <Button variant="default" disabled={applying}>
                Clear
              </Button>
            </ConfirmPopover>
            <Button loading={applying} disabled={terms.length === 0 && (!isSession || general.length === 0)} onClick={() => void apply()}>
              {isSession ? "Apply extra context" : "Merge into dictionary"}
            </Button>
          </Group>
        </Stack>
      )}
    </Modal>
  );
}
