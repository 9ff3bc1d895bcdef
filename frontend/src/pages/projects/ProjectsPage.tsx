// The organization's shared projects: search, "New project", a grid of cards.
import { Button, Group, SimpleGrid, Skeleton, Stack, Text } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconPlus } from "@tabler/icons-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useAppSelector } from "../../app/hooks";
import { SearchField } from "../../components/SearchField";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { useGetOrganizationQuery, useListProjectsQuery } from "../../services/api/globalApi";
import { NewProjectDialog } from "./NewProjectDialog";
import { ProjectCard } from "./ProjectCard";
import { shownProjects } from "./projectForm";

const COLUMNS = { base: 1, xs: 2, md: 3, lg: 4, xl: 5 };

export default function ProjectsPage() {
  const navigate = useNavigate();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { isViewer } = useOrganizationRole();
  const [search, setSearch] = useState("");
  const [creating, setCreating] = useState(false);
  const projectsQuery = useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken, { refetchOnMountOrArgChange: true });
  const organizationQuery = useGetOrganizationQuery(organizationId ?? skipToken);
  const personalOrganization = organizationQuery.data?.organization.is_personal ?? false;
  const projects = useMemo(() => shownProjects(projectsQuery.data?.projects ?? [], search), [projectsQuery.data, search]);

  const searchField = <SearchField value={search} onChange={setSearch} placeholder="Search projects..." />;

  if (projectsQuery.isLoading) {
    return (
      <Stack p="lg" gap="lg" data-testid="projects-loading">
        {searchField}
        <SimpleGrid cols={COLUMNS}>
          {Array.from({ length: 6 }, (_, i) => (
            <Skeleton key={i} h={180} radius="lg" />
          ))}
        </SimpleGrid>
      </Stack>
    );
  }

  return (
    <Stack p="lg" gap="lg">
      <Group wrap="nowrap">
        {searchField}
        <Button leftSection={<IconPlus size={16} />} disabled={isViewer} onClick={() => setCreating(true)} style={{ flexShrink: 0 }}>
          New project
        </Button>
      </Group>
      {projects.length === 0 ? (
        <Stack align="center" gap={4} py="xl">
          <Text fw={700}>No projects yet</Text>
          <Text c="dimmed" size="sm">
            Create a project to organize your transcriptions.
          </Text>
        </Stack>
      ) : (
        <SimpleGrid cols={COLUMNS} style={{ opacity: projectsQuery.isFetching ? 0.5 : 1, pointerEvents: projectsQuery.isFetching ? "none" : undefined, transition: "opacity 150ms" }}>
          {projects.map((project) => (
            <ProjectCard key={project.id} project={project} showMembers={!personalOrganization} onOpen={() => navigate(`/projects/${project.id}`)} />
          ))}
        </SimpleGrid>
      )}
      <NewProjectDialog opened={creating} onClose={() => setCreating(false)} onCreated={() => void projectsQuery.refetch()} />
    </Stack>
  );
}
