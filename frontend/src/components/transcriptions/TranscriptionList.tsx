// The signed-in user's own kept transcriptions (or translations) of the selected organization:
// search, tag filter, 30 a page in day groups, each row with its project and actions.
import { Group, Stack } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconFileText, IconFolderShare } from "@tabler/icons-react";
import { useCallback, useEffect, useMemo, useState, type Ref } from "react";
import { useNavigate } from "react-router";
import { useAppSelector } from "../../app/hooks";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { useGetTagsQuery, useListProjectsQuery } from "../../services/api/globalApi";
import { useListTranscriptionsQuery } from "../../services/api/regionalApi";
import type { TranscriptionRecord, TranscriptionType } from "../../services/api/types";
import { useDeleteTranscription } from "../../services/transcriptions/deleteTranscription";
import { ActionMenu, type ActionGroup } from "../ActionMenu";
import { deleteRecordingGroup } from "./deleteRecordingGroup";
import { ProjectBadge, type ProjectLook } from "../projects/ProjectBadge";
import { SearchField } from "../SearchField";
import { useListFilters } from "./listFilters";
import { MoveTranscriptionModal } from "./MoveTranscriptionModal";
import { TagFilterMenu } from "./TagFilterMenu";
import { TranscriptionPages } from "./TranscriptionPages";
import { TranscriptionPagesPlaceholder } from "./TranscriptionPagesPlaceholder";
import { TranscriptionRow } from "./TranscriptionRow";
import { TRANSCRIPTION_PAGE_SIZE, countLabel } from "./transcriptionListing";

interface Props {
  type: TranscriptionType;
  onEmptyChange?: (isEmpty: boolean, isFiltered: boolean) => void;
  /** Given to the search row, under which the page places its empty state. */
  searchBarRef?: Ref<HTMLDivElement>;
}

const PAGE_OF: Record<TranscriptionType, { path: string; from: string; record: string }> = {
  transcription: { path: "/transcribe", from: "Back to Talvera", record: "/transcription/" },
  translation: { path: "/translate", from: "Back to Translator", record: "/translation/" },
};

interface MoveTarget {
  id: string;
  name: string;
}

export function TranscriptionList({ type, onEmptyChange, searchBarRef }: Props) {
  const navigate = useNavigate();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const userId = useAppSelector((s) => s.user.info?.id ?? null);
  const { isViewer } = useOrganizationRole();
  const { deleteTranscription } = useDeleteTranscription();
  const [moving, setMoving] = useState<MoveTarget | null>(null);
  const filters = useListFilters();

  const orgArgs = organizationId ? { organization_id: organizationId } : skipToken;
  const projectsQuery = useListProjectsQuery(orgArgs, { refetchOnMountOrArgChange: true });
  const tagsQuery = useGetTagsQuery(orgArgs, { refetchOnMountOrArgChange: true });
  const listQuery = useListTranscriptionsQuery(
    organizationId && userId
      ? {
          organization_id: organizationId,
          author_ids: [userId],
          transcription_type: type,
          ...(filters.search ? { search: filters.search } : {}),
          limit: TRANSCRIPTION_PAGE_SIZE,
          offset: filters.offset,
          ...(filters.tagIds.length ? { tag_ids: filters.tagIds } : {}),
        }
      : skipToken,
    { refetchOnMountOrArgChange: true },
  );

  // The page of the current arguments; while it loads, the previous one (dimmed). A failed
  // request shows nothing until a later answer.
  const shown = listQuery.currentData ?? (listQuery.isFetching ? listQuery.data : undefined);
  const stale = !listQuery.currentData && listQuery.isFetching && Boolean(listQuery.data);
  const answeredCount = listQuery.currentData?.count;

  const { clampTo } = filters;
  useEffect(() => clampTo(answeredCount), [answeredCount, clampTo]);

  const filtered = filters.search !== "" || filters.tagIds.length > 0;
  useEffect(() => {
    if (answeredCount !== undefined) onEmptyChange?.(answeredCount === 0, filtered);
  }, [answeredCount, filtered, onEmptyChange]);

  const projects = useMemo(() => {
    const lookup = new Map<string, ProjectLook | null>();
    for (const p of projectsQuery.data?.projects ?? []) lookup.set(p.id, p.is_personal ? null : { name: p.name, displayIcon: p.display_icon, displayColor: p.display_color });
    return lookup;
  }, [projectsQuery.data]);

  const tagOptions = useMemo(() => (tagsQuery.data?.tags ?? []).map((t) => ({ value: t.id, label: t.tag })), [tagsQuery.data]);
  const page = PAGE_OF[type];
  const open = useCallback((record: TranscriptionRecord) => navigate(`${page.record}${record.id}`), [navigate, page]);

  const actions = useMemo<ActionGroup<TranscriptionRecord>[]>(
    () => [
      {
        label: "Actions",
        items: [
          { label: "Move to project", leftSection: <IconFolderShare size={16} />, show: !isViewer, onClick: (r) => setMoving({ id: r.id, name: r.name }) },
          { label: "View", leftSection: <IconFileText size={16} />, onClick: open },
        ],
      },
      deleteRecordingGroup(isViewer, deleteTranscription),
    ],
    [isViewer, open, deleteTranscription],
  );

  const renderRow = useCallback(
    (record: TranscriptionRecord) => {
      const project = projects.get(record.project_id);
      return (
        <TranscriptionRow
          record={record}
          onOpen={() => open(record)}
          right={
            <Group gap="xs" wrap="nowrap">
              {project && <ProjectBadge project={project} onClick={() => navigate(`/projects/${record.project_id}`, { state: { from: page.from, path: page.path } })} />}
              <ActionMenu actionGroups={actions} value={record} />
            </Group>
          }
        />
      );
    },
    [projects, open, navigate, page, actions],
  );

  const loadingFirst = Boolean(organizationId) && (listQuery.isLoading || projectsQuery.isLoading);
  const searchRow = (
    <Group ref={searchBarRef} wrap="nowrap" gap="xs">
      <SearchField value={filters.search} onChange={filters.setSearch} />
      <TagFilterMenu tagOptions={tagOptions} selectedTagIds={filters.tagIds} onTagToggle={filters.toggleTag} onClear={filters.clearTags} />
    </Group>
  );

  return (
    <Stack gap="md" data-testid="transcription-list">
      {searchRow}
      {loadingFirst ? (
        <TranscriptionPagesPlaceholder />
      ) : shown && shown.count > 0 ? (
        <TranscriptionPages
          records={shown.transcriptions}
          count={shown.count}
          countText={countLabel(shown.count, type)}
          page={filters.page}
          onPageChange={filters.setPage}
          stale={stale}
          renderRow={renderRow}
        />
      ) : null}
      {moving && <MoveTranscriptionModal opened onClose={() => setMoving(null)} transcriptionId={moving.id} transcriptionName={moving.name} />}
    </Stack>
  );
}
