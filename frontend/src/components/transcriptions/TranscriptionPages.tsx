// The body of a paged transcription list: count line with pager, day groups of rows, pager at the
// bottom; placeholders before the first answer, the old page dimmed while the next one loads.
import { Group, Pagination, Stack, Text } from "@mantine/core";
import { useDeferredValue, useMemo, type ReactNode } from "react";
import type { TranscriptionRecord } from "../../services/api/types";
import { TRANSCRIPTION_PAGE_SIZE, groupTranscriptionsByDay, pageCountOf } from "./transcriptionListing";
import { useRowSlices } from "./useRowSlices";

interface Props {
  records: readonly TranscriptionRecord[];
  count: number;
  countText: string;
  page: number;
  onPageChange: (page: number) => void;
  /** A new page or filter is being fetched and no answer for it is here yet. */
  stale: boolean;
  /**
   * Keep it stable (`useCallback`): the rows are built again only when it or the records change,
   * so a search or filter being typed or fetched does not redraw the page of rows it dims.
   */
  renderRow: (record: TranscriptionRecord) => ReactNode;
}

export function TranscriptionPages({ records, count, countText, page, onPageChange, stale, renderRow }: Props) {
  // A later page (a search typed, a filter chosen) is drawn in the background, a slice at a time,
  // and put into the document in two steps, so keys typed meanwhile are not held up; the first
  // page is drawn at once.
  const { shown: shownRecords } = useRowSlices(useDeferredValue(records));
  const groups = useMemo(
    () =>
      groupTranscriptionsByDay(shownRecords).map((group) => (
        <Stack key={group.key} gap={2} data-testid="day-group">
          <Text size="xs" fw={600} c="dimmed" tt="uppercase">
            {group.label}
          </Text>
          {group.records.map((record) => (
            <div key={record.id}>{renderRow(record)}</div>
          ))}
        </Stack>
      )),
    [shownRecords, renderRow],
  );
  const paged = count > TRANSCRIPTION_PAGE_SIZE;
  const pager = paged ? <Pagination size="sm" total={pageCountOf(count)} value={page} onChange={onPageChange} aria-label="Pages" /> : null;
  return (
    <Stack gap="md" style={{ position: "relative", opacity: stale ? 0.4 : 1, transition: "opacity 150ms" }} aria-busy={stale} data-testid="transcription-pages">
      <Group justify="space-between">
        <Text size="sm" c="dimmed" data-testid="transcription-count">
          {countText}
        </Text>
        {pager}
      </Group>
      {groups}
      {pager && <Group justify="flex-end">{pager}</Group>}
      {/* Takes the pointer while the next page loads. A cover rather than pointer-events on the
          page: that property is inherited, so setting it restyles every row. */}
      {stale && <div data-testid="transcription-pages-cover" style={{ position: "absolute", inset: 0 }} />}
    </Stack>
  );
}
