// Chooses the organization members who can see a project.
import { Box, Button, Checkbox, Divider, Group, Modal, ScrollArea, Stack, Text, TextInput } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconSearch } from "@tabler/icons-react";
import { useEffect, useMemo, useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { notifyError, notifySuccess } from "../../components/notifications";
import { useGetOrganizationQuery, useGetProjectQuery, useUpdateProjectMutation } from "../../services/api/globalApi";
import type { Project } from "../../state/types";
import { allMembersSelection, allSelected, isFixedMember, memberLabel, memberMatches, sameSet, toggleMember } from "./projectForm";

interface Props {
  opened: boolean;
  onClose: () => void;
  project: Project;
  onUpdated: () => void;
}

export function ProjectAccessDialog({ opened, onClose, project, onUpdated }: Props) {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const userId = useAppSelector((s) => s.user.info?.id ?? null);
  const organizationQuery = useGetOrganizationQuery(organizationId ?? skipToken);
  const [update, { isLoading: saving }] = useUpdateProjectMutation();
  // The project's members are read again at every opening: the selection starts from them and
  // nothing can be sent before they are in, so a save never drops members it did not know of.
  const projectQuery = useGetProjectQuery(opened ? project.id : skipToken, { refetchOnMountOrArgChange: true });
  const [initial, setInitial] = useState<string[] | null>(null);
  const [selection, setSelection] = useState<string[]>([]);
  const [search, setSearch] = useState("");

  const loadedMembers = projectQuery.currentData?.project.id === project.id && !projectQuery.isFetching ? projectQuery.currentData.project.members : undefined;
  useEffect(() => {
    if (!opened) {
      setInitial(null);
      return;
    }
    if (initial !== null || !loadedMembers) return;
    const ids = loadedMembers.map((m) => m.user_id);
    setInitial(ids);
    setSelection(ids);
    setSearch("");
  }, [opened, loadedMembers, initial]);

  const members = useMemo(() => organizationQuery.data?.organization.members ?? [], [organizationQuery.data]);
  const shown = members.filter((m) => memberMatches(m, search));
  const loading = organizationQuery.isLoading || initial === null;
  const loadFailed = initial === null && projectQuery.isError;
  const changed = initial !== null && !sameSet(selection, initial);

  const save = async () => {
    if (initial === null) return;
    try {
      await update({ id: project.id, user_ids: selection }).unwrap();
    } catch (error) {
      console.error("[Projects] Access update failed:", error);
      notifyError("Failed to update project access. Please try again.");
      return;
    }
    notifySuccess(`Access for "${project.name}" has been updated.`);
    onUpdated();
    onClose();
  };

  const cancel = () => {
    setSearch("");
    onClose();
  };

  return (
    <Modal opened={opened} onClose={saving ? () => {} : cancel} title="Project access" centered>
      <Stack gap="md">
        <TextInput placeholder="Search members..." leftSection={<IconSearch size={16} />} value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        <Box p="sm" style={{ border: "1px solid var(--mantine-color-gray-3)", borderRadius: 8 }}>
          <Checkbox
            label={<Text fw={700} size="sm">All members</Text>}
            checked={allSelected(members, selection)}
            disabled={loading}
            onChange={(e) => setSelection(allMembersSelection(members, e.currentTarget.checked, userId))}
          />
          <Divider my="xs" />
          <ScrollArea h={160}>
            <Stack gap={6}>
              {shown.map((member) => {
                const label = memberLabel(member);
                return (
                  <Checkbox
                    key={member.user_id}
                    checked={selection.includes(member.user_id)}
                    disabled={loading || isFixedMember(member, userId)}
                    onChange={() => setSelection((s) => toggleMember(s, member, userId))}
                    label={
                      <Text size="sm">
                        {label}{" "}
                        <Text span c="dimmed" size="sm">
                          ({member.user_email})
                        </Text>
                      </Text>
                    }
                  />
                );
              })}
            </Stack>
          </ScrollArea>
          <Text size="xs" c="dimmed" mt="xs">
            Admins have access to all projects.
          </Text>
          {loadFailed && (
            <Text size="sm" c="red" mt="xs" role="alert">
              Could not load who has access. Close and try again.
            </Text>
          )}
        </Box>
        <Group justify="flex-end">
          <Button variant="default" onClick={cancel} disabled={saving}>
            Cancel
          </Button>
          <Button onClick={save} loading={saving} disabled={!changed || saving}>
            Save
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
