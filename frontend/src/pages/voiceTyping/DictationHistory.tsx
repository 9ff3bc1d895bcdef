// The local dictation history of the selected organization: by day, newest first, 50 a page,
// with copy, restyle and delete.
import { Accordion, Badge, Box, Group, Pagination, Paper, Skeleton, Stack, Table, Text } from "@mantine/core";
import { IconLanguage, IconSparkles, IconTrash, IconWand } from "@tabler/icons-react";
import { LazyMotion, domAnimation, m } from "motion/react";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { ActionMenu } from "../../components/ActionMenu";
import { ActionPopover } from "../../components/ActionPopover";
import { useRowSlices } from "../../components/transcriptions/useRowSlices";
import { StyleBadge } from "../../components/StyleBadge";
import { useTextStyles } from "../../hooks/useTextStyles";
import { writeText } from "../../platform/clipboard";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import type { TextStyle } from "../../services/settings/textStyles";
import { groupByDay, localTime, pageCount, pageOf, type LocalDictationRecord } from "./historyGrouping";
import { recordStyleBadge } from "./recordStyle";
import { RestyleDictationModal } from "./RestyleDictationModal";
import { useHeldHeight } from "./useHeldHeight";

/** Rows below the page's head in a window of the usual height. */
const FIRST_ROWS = 4;
/** Rows added a frame after them. */
const ROWS_A_FRAME = 3;

interface Props {
  /** Newest first. */
  dictations: readonly LocalDictationRecord[];
  isLoading: boolean;
  noOrgError: boolean;
  organizationId: string | null;
  onDictationDeleted: (timestamp: string) => void;
  /** A delete failed: what is stored may no longer be what the page shows. */
  onDeleteFailed: () => void;
}

function EmptyBox({ children }: { children: ReactNode }) {
  return (
    <Paper withBorder radius="md" p="xl" style={{ borderStyle: "dashed" }}>
      <Text c="dimmed" ta="center" size="sm">
        {children}
      </Text>
    </Paper>
  );
}

function LoadingPlaceholder() {
  return (
    <Stack data-testid="history-loading" gap="lg">
      {[0, 1].map((g) => (
        <Stack key={g} gap="xs">
          <Skeleton h={12} w={90} />
          {[0, 1, 2].map((r) => (
            <Group key={r} wrap="nowrap" align="flex-start">
              <Skeleton h={14} w={40} />
              <Stack gap={6} style={{ flex: 1 }}>
                <Skeleton h={16} w={70} radius="xl" />
                <Skeleton h={12} />
                <Skeleton h={12} w="70%" />
              </Stack>
              <Skeleton h={24} w={24} />
            </Group>
          ))}
        </Stack>
      ))}
    </Stack>
  );
}

function CopyableText({ text, dimmed }: { text: string; dimmed?: boolean }) {
  return (
    <ActionPopover successMessage="Copied" onAction={() => writeText(text)}>
      <Text size="sm" c={dimmed ? "dimmed" : undefined} style={{ whiteSpace: "pre-wrap", cursor: "pointer" }} onClick={(e) => e.stopPropagation()}>
        {text}
      </Text>
    </ActionPopover>
  );
}

function Badges({ record, styles }: { record: LocalDictationRecord; styles: readonly TextStyle[] }) {
  const badge = recordStyleBadge(record, styles);
  return (
    <Group gap={4}>
      {badge && <StyleBadge color={badge.color} label={badge.label} />}
      {record.restyled && (
        <Badge size="xs" variant="outline" leftSection={<IconSparkles size={10} />} style={{ textTransform: "none" }}>
          Restyled
        </Badge>
      )}
      {record.translated && (
        <Badge size="xs" variant="light" leftSection={<IconLanguage size={10} />} style={{ textTransform: "none" }}>
          Translated
        </Badge>
      )}
    </Group>
  );
}

function RecordBody({ record, styles }: { record: LocalDictationRecord; styles: readonly TextStyle[] }) {
  const head = (
    <Stack gap={4}>
      <Badges record={record} styles={styles} />
      <CopyableText text={record.text} />
    </Stack>
  );
  if (!record.originalText) return head;
  // The original goes into the document when first opened, not hidden in every such row.
  return (
    <Accordion chevronPosition="right" variant="default" keepMounted={false}>
      <Accordion.Item value={record.timestamp} style={{ border: 0 }}>
        <Accordion.Control p={0}>{head}</Accordion.Control>
        <Accordion.Panel>
          <Text size="xs" fw={700} c="dimmed">
            {record.translated ? "Untranslated:" : "Original text:"}
          </Text>
          <CopyableText text={record.originalText} dimmed />
        </Accordion.Panel>
      </Accordion.Item>
    </Accordion>
  );
}

interface RowProps {
  record: LocalDictationRecord;
  styles: readonly TextStyle[];
  onRestyle: (record: LocalDictationRecord) => void;
  onDelete: (record: LocalDictationRecord) => Promise<void>;
}

// Rows go in a few at a time, and the page renders again for each step: a row renders only when
// what it shows changed.
const DictationRow = memo(function DictationRow({ record, styles, onRestyle, onDelete }: RowProps) {
  return (
    <Table.Tr data-testid="dictation-row">
      <Table.Td w={60} valign="top">
        <Text size="sm" c="dimmed">
          {localTime(record.timestamp)?.format("HH:mm") ?? ""}
        </Text>
      </Table.Td>
      <Table.Td>
        <RecordBody record={record} styles={styles} />
      </Table.Td>
      <Table.Td w={40} valign="top">
        <ActionMenu
          value={record}
          actionGroups={[
            { label: "Actions", items: [{ label: "Restyle", leftSection: <IconWand size={16} />, onClick: onRestyle }] },
            {
              label: "Danger zone",
              items: [
                {
                  label: "Delete dictation",
                  danger: true,
                  leftSection: <IconTrash size={16} />,
                  confirmTitle: "Are you sure you want to delete this dictation?",
                  confirmDescription: "This action can't be undone",
                  onConfirm: onDelete,
                },
              ],
            },
          ]}
        />
      </Table.Td>
    </Table.Tr>
  );
});

export function DictationHistory({ dictations: sorted, isLoading, noOrgError, organizationId, onDictationDeleted, onDeleteFailed }: Props) {
  const { styles } = useTextStyles();
  const [page, setPage] = useState(1);
  const [restyleTarget, setRestyleTarget] = useState<LocalDictationRecord | null>(null);

  const pages = pageCount(sorted.length);
  // After deletes the page may no longer exist: show the last one that does.
  useEffect(() => {
    if (!isLoading && page > pages) setPage(pages);
  }, [isLoading, page, pages]);
  const current = Math.min(page, pages);
  // The rows that fill the window first, with the page, then the rest a few rows a frame: 50
  // rows at once would hold the page's thread in one long task.
  const pageRecords = useMemo(() => pageOf(sorted, current), [sorted, current]);
  // Read again (a dictation added or deleted), the same page keeps its rows in.
  const pageKey = `${organizationId}/${current}`;
  const { shown } = useRowSlices(pageRecords, { firstInTwoSteps: true, first: FIRST_ROWS, step: ROWS_A_FRAME, page: pageKey });
  const groups = useMemo(() => groupByDay(shown), [shown]);
  // The rows still to come change nothing that shows: the list holds the page's height meanwhile.
  const list = useRef<HTMLDivElement>(null);
  useHeldHeight(list, shown.length, pageRecords.length, pageKey);

  const remove = useCallback(
    async (record: LocalDictationRecord) => {
      try {
        await invokeCommand(IpcCommand.DELETE_TRANSCRIPTION, { timestamp: record.timestamp, organizationId: organizationId ?? "" });
      } catch (error) {
        onDeleteFailed();
        throw error;
      }
      onDictationDeleted(record.timestamp);
    },
    [organizationId, onDictationDeleted, onDeleteFailed],
  );
  // The same elements while only the rows change, so that React passes over them at each step.
  const pager = useMemo(
    () =>
      pages > 1 && (
        <Group justify="flex-end">
          <Pagination size="sm" total={pages} value={current} onChange={setPage} />
        </Group>
      ),
    [pages, current],
  );
  const restyleModal = useMemo(
    () => <RestyleDictationModal record={restyleTarget} opened={restyleTarget !== null} onClose={() => setRestyleTarget(null)} />,
    [restyleTarget],
  );

  if (isLoading) return <LoadingPlaceholder />;
  if (noOrgError) return <EmptyBox>No organization is selected. You need to select an organization for the dictations to load.</EmptyBox>;
  if (!sorted.length) return <EmptyBox>When you make dictations they will appear here.</EmptyBox>;

  return (
    <LazyMotion features={domAnimation}>
      <m.div initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={{ duration: 0.3 }}>
        <Stack gap="lg">
          <Stack gap="lg" ref={list}>
            {groups.map((group) => (
              <Box key={group.date} data-testid="day-group">
                <Text size="xs" fw={700} c="dimmed" mb={4}>
                  {group.label}
                </Text>
                <Table verticalSpacing="xs">
                  <Table.Tbody>
                    {group.dictations.map((record) => (
                      <DictationRow key={record.timestamp} record={record} styles={styles} onRestyle={setRestyleTarget} onDelete={remove} />
                    ))}
                  </Table.Tbody>
                </Table>
              </Box>
            ))}
          </Stack>
          {pager}
        </Stack>
        {restyleModal}
      </m.div>
    </LazyMotion>
  );
}
