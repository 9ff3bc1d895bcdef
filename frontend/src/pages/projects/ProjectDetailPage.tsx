// One project: header with its icon, name and actions, then its transcriptions with search,
// tag filter and pages of 30.
import { Button, Group, Skeleton, Stack, Text, Title } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconArrowLeft, IconFileText, IconFolderMinus, IconFolderShare, IconLock, IconSettings, IconTrash } from "@tabler/icons-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate, useParams } from "react-router";
import { useAppSelector } from "../../app/hooks";
import { ActionMenu, type ActionGroup } from "../../components/ActionMenu";
import { deleteRecordingGroup } from "../../components/transcriptions/deleteRecordingGroup";
import { InlineNameEditor } from "../../components/InlineNameEditor";
import { UploadFileButton } from "../../components/recording/UploadFileButton";
import { notifyError, notifySuccess } from "../../components/notifications";
import { SearchField } from "../../components/SearchField";
import { useListFilters } from "../../components/transcriptions/listFilters";
import { MoveTranscriptionModal } from "../../components/transcriptions/MoveTranscriptionModal";
import { TagFilterMenu } from "../../components/transcriptions/TagFilterMenu";
import { TranscriptionPages } from "../../components/transcriptions/TranscriptionPages";
import { TranscriptionPagesPlaceholder } from "../../components/transcriptions/TranscriptionPagesPlaceholder";
import { TranscriptionRow } from "../../components/transcriptions/TranscriptionRow";
import { TRANSCRIPTION_PAGE_SIZE, countLabel } from "../../components/transcriptions/transcriptionListing";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { useDeleteProjectMutation, useGetOrganizationQuery, useGetProjectQuery, useGetTagsQuery, useListProjectsQuery, useUpdateProjectMutation } from "../../services/api/globalApi";
import { useListTranscriptionsQuery, useMoveTranscriptionMutation } from "../../services/api/regionalApi";
import type { TranscriptionRecord } from "../../services/api/types";
import { useDeleteTranscription } from "../../services/transcriptions/deleteTranscription";
import { palette } from "../../utils/palette";
import { ProjectAccessDialog } from "./ProjectAccessDialog";
import { ProjectIconButton } from "./ProjectIconButton";
import { ProjectSettingsDialog } from "./ProjectSettingsDialog";
import { StartRecordingMenu } from "./StartRecordingMenu";

interface BackState {
  from?: string;
  path?: string;
}

type Dialog = "settings" | "access" | null;

function HeaderPlaceholder() {
  return (
    <Stack gap="lg" data-testid="project-loading">
      <Skeleton h={28} w={140} />
      <Skeleton h={36} w="40%" />
      <Skeleton h={36} />
      <TranscriptionPagesPlaceholder />
    </Stack>
  );
}

// A fresh page (filters, dialogs) for every project opened.
export default function ProjectDetailPage() {
  const { projectId = "" } = useParams();
  return <ProjectDetail key={projectId} projectId={projectId} />;
}

function ProjectDetail({ projectId }: { projectId: string }) {
  const navigate = useNavigate();
  const back = (useLocation().state ?? {}) as BackState;
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { isViewer } = useOrganizationRole();
  const [dialog, setDialog] = useState<Dialog>(null);
  const [moving, setMoving] = useState<TranscriptionRecord | null>(null);
  const filters = useListFilters();

  const orgArgs = organizationId ? { organization_id: organizationId } : skipToken;
  const projectsQuery = useListProjectsQuery(orgArgs, { refetchOnMountOrArgChange: true });
  const organizationQuery = useGetOrganizationQuery(organizationId ?? skipToken);
  const projectQuery = useGetProjectQuery(projectId || skipToken);
  const tagsQuery = useGetTagsQuery(orgArgs);
  const listQuery = useListTranscriptionsQuery(
    organizationId
      ? {
          organization_id: organizationId,
          project_id: projectId,
          ...(filters.search ? { search: filters.search } : {}),
          limit: TRANSCRIPTION_PAGE_SIZE,
          offset: filters.offset,
          order_by: "-created_at",
          ...(filters.tagIds.length ? { tag_ids: filters.tagIds } : {}),
        }
      : skipToken,
    { refetchOnMountOrArgChange: true },
  );
  const [updateProject] = useUpdateProjectMutation();
  const [deleteProject] = useDeleteProjectMutation();
  const [moveTranscription] = useMoveTranscriptionMutation();
  const { deleteTranscription } = useDeleteTranscription();

  // Another organization has other projects: back to the list.
  const shownOrganization = useRef(organizationId);
  useEffect(() => {
    if (shownOrganization.current !== organizationId) navigate("/projects");
  }, [organizationId, navigate]);

  const answeredCount = listQuery.currentData?.count;
  const { clampTo } = filters;
  useEffect(() => clampTo(answeredCount), [answeredCount, clampTo]);

  const projects = projectsQuery.data?.projects;
  const project = projects?.find((p) => p.id === projectId);
  const personal = projects?.find((p) => p.is_personal);
  // The single-project answer carries the members the access dialog starts from.
  const fullProject = project && projectQuery.data?.project.id === project.id ? { ...projectQuery.data.project, ...project, members: projectQuery.data.project.members } : project;
  const personalOrganization = organizationQuery.data?.organization.is_personal ?? false;
  const tagOptions = useMemo(() => (tagsQuery.data?.tags ?? []).map((t) => ({ value: t.id, label: t.tag })), [tagsQuery.data]);
  const shown = listQuery.currentData ?? (listQuery.isFetching ? listQuery.data : undefined);
  const stale = !listQuery.currentData && listQuery.isFetching && Boolean(listQuery.data);

  const openRecord = useCallback(
    (record: TranscriptionRecord) =>
      navigate(`/${record.transcription_type === "translation" ? "translation" : "transcription"}/${record.id}`, { state: { from: "Back to Project", path: `/projects/${projectId}` } }),
    [navigate, projectId],
  );

  const rename = async (name: string) => {
    try {
      await updateProject({ id: projectId, name }).unwrap();
    } catch (error) {
      console.error("[Projects] Rename failed:", error);
      notifyError("Failed to rename project. Please try again later.");
    }
  };

  const removeProject = async () => {
    try {
      await deleteProject(projectId).unwrap();
    } catch (error) {
      console.error("[Projects] Delete failed:", error);
      notifyError("Failed to delete project. Please try again later.");
      return;
    }
    navigate("/projects");
    notifySuccess("Project deleted.");
  };

  const personalId = personal?.id;
  const removeFromProject = useCallback(
    async (record: TranscriptionRecord) => {
      if (!personalId) {
        notifyError("Something went wrong. Please relaunch the app and try again.");
        return;
      }
      try {
        await moveTranscription({ id: record.id, project_id: personalId }).unwrap();
      } catch (error) {
        // The record stays where it was; say so rather than leave the user guessing.
        console.error("[Projects] Remove from project failed:", error);
        notifyError("Failed to remove the transcription from the project. Please try again.");
      }
    },
    [personalId, moveTranscription],
  );

  const projectActions: ActionGroup<null>[] = [
    {
      label: "Actions",
      items: [
        { label: "Settings", leftSection: <IconSettings size={16} />, onClick: () => setDialog("settings") },
        { label: "Manage access", leftSection: <IconLock size={16} />, show: !personalOrganization, onClick: () => setDialog("access") },
      ],
    },
    {
      label: "Danger zone",
      items: [
        {
          label: "Delete project",
          danger: true,
          leftSection: <IconTrash size={16} color={palette.error[500]} />,
          confirmTitle: "Are you sure you want to delete this project?",
          confirmDescription: "This action can't be undone",
          onConfirm: removeProject,
        },
      ],
    },
  ];

  const rowActions = useMemo<ActionGroup<TranscriptionRecord>[]>(
    () => [
      {
        label: "Actions",
        items: [
          { label: "Move to project", leftSection: <IconFolderShare size={16} />, show: !isViewer, onClick: setMoving },
          { label: "Remove from project", leftSection: <IconFolderMinus size={16} />, show: !isViewer, onClick: (r) => void removeFromProject(r) },
          { label: "View", leftSection: <IconFileText size={16} />, onClick: openRecord },
        ],
      },
      deleteRecordingGroup(isViewer, deleteTranscription),
    ],
    [isViewer, openRecord, removeFromProject, deleteTranscription],
  );
  const renderRow = useCallback(
    (record: TranscriptionRecord) => (
      <TranscriptionRow record={record} onOpen={() => openRecord(record)} author={personalOrganization ? undefined : record.author?.email ?? ""} right={<ActionMenu actionGroups={rowActions} value={record} />} />
    ),
    [openRecord, personalOrganization, rowActions],
  );

  if (projectsQuery.isLoading || organizationQuery.isLoading) {
    return (
      <Stack p="lg">
        <HeaderPlaceholder />
      </Stack>
    );
  }

  const canEdit = !isViewer && Boolean(project);
  const title = !project ? (
    <Title order={3} c={palette.error[500]}>
      Project not found
    </Title>
  ) : isViewer ? (
    <Title order={3}>{project.name}</Title>
  ) : (
    <InlineNameEditor value={project.name} onConfirm={rename}>
      <Title order={3}>{project.name}</Title>
    </InlineNameEditor>
  );

  return (
    <Stack p="lg" gap="lg">
      <Group>
        <Button variant="subtle" color="gray" leftSection={<IconArrowLeft size={16} />} onClick={() => navigate(back.path ?? "/projects")}>
          {back.from ?? "Back to Projects"}
        </Button>
      </Group>
      <Group justify="space-between" wrap="nowrap">
        <Group gap="xs" wrap="nowrap" style={{ minWidth: 0 }}>
          <ProjectIconButton project={project} disabled={!canEdit} />
          {title}
        </Group>
        {canEdit && fullProject && (
          <Group gap="xs" wrap="nowrap">
            <StartRecordingMenu projectId={fullProject.id} />
            <UploadFileButton type="transcription" projectId={fullProject.id} variant="inline" />
            <ActionMenu actionGroups={projectActions} value={null} />
          </Group>
        )}
      </Group>
      <Group wrap="nowrap" gap="xs">
        <SearchField value={filters.search} onChange={filters.setSearch} placeholder="Search transcriptions..." />
        <TagFilterMenu tagOptions={tagOptions} selectedTagIds={filters.tagIds} onTagToggle={filters.toggleTag} onClear={filters.clearTags} />
      </Group>
      {!shown ? (
        listQuery.isLoading ? <TranscriptionPagesPlaceholder /> : null
      ) : shown.count === 0 ? (
        <Stack align="center" gap={4} py="xl">
          <Text fw={700}>No transcriptions yet</Text>
          <Text c="dimmed" size="sm">
            This project doesn't have any transcriptions yet.
          </Text>
        </Stack>
      ) : (
        <TranscriptionPages
          records={shown.transcriptions}
          count={shown.count}
          countText={countLabel(shown.count, "transcription")}
          page={filters.page}
          onPageChange={filters.setPage}
          stale={stale}
          renderRow={renderRow}
        />
      )}
      {fullProject && (
        <>
          <ProjectSettingsDialog opened={dialog === "settings"} onClose={() => setDialog(null)} project={fullProject} onUpdated={() => void projectQuery.refetch()} />
          <ProjectAccessDialog opened={dialog === "access"} onClose={() => setDialog(null)} project={fullProject} onUpdated={() => void projectQuery.refetch()} />
        </>
      )}
      {moving && <MoveTranscriptionModal opened onClose={() => setMoving(null)} transcriptionId={moving.id} transcriptionName={moving.name} currentProjectId={projectId} />}
    </Stack>
  );
}
