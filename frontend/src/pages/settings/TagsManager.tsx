// The organization's recording tags: chips with delete, and a field to add one.
import { ActionIcon, CloseButton, Group, Loader, Paper, Skeleton, Text, TextInput, UnstyledButton } from "@mantine/core";
import { skipToken } from "@reduxjs/toolkit/query";
import { IconPlus } from "@tabler/icons-react";
import { useState } from "react";
import { useAppDispatch, useAppSelector } from "../../app/hooks";
import { ConfirmPopover } from "../../components/ConfirmPopover";
import { notifyError, notifySuccess } from "../../components/notifications";
import { globalApi, useEditTagsMutation, useGetTagsQuery } from "../../services/api/globalApi";
import type { Tag } from "../../services/api/types";
import { palette } from "../../utils/palette";
import { isDuplicateTag, tagsWithAdded, tagsWithout } from "./tags";

class ActionFailed extends Error {}

export function TagsManager() {
  const dispatch = useAppDispatch();
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const { data, isLoading, refetch } = useGetTagsQuery(organizationId ? { organization_id: organizationId } : skipToken);
  const [editTags, { isLoading: sending }] = useEditTagsMutation();
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");

  // The list as the back end has it now: another member may have changed it since it was shown,
  // and the whole list is sent, so a stale one would delete their change.
  const freshTags = async (org: string): Promise<Tag[]> =>
    (await dispatch(globalApi.endpoints.getTags.initiate({ organization_id: org }, { forceRefetch: true, subscribe: false })).unwrap()).tags;

  const add = async () => {
    const trimmed = name.trim();
    if (!trimmed || !organizationId) return;
    try {
      const current = await freshTags(organizationId);
      if (isDuplicateTag(trimmed, current)) {
        notifyError("This tag already exists.");
        return;
      }
      await editTags({ organization_id: organizationId, tags: tagsWithAdded(current, trimmed) }).unwrap();
    } catch (error) {
      console.error("Failed to add tag:", error);
      notifyError("Failed to add tag. Please try again.");
      return;
    }
    setName("");
    setAdding(false);
    void refetch();
    notifySuccess("Tag added successfully.");
  };

  const remove = async (id: string) => {
    if (!organizationId) return;
    try {
      const current = await freshTags(organizationId);
      await editTags({ organization_id: organizationId, tags: tagsWithout(current, id) }).unwrap();
    } catch (error) {
      console.error("Failed to remove tag:", error);
      notifyError("Failed to remove tag. Please try again.");
      throw new ActionFailed("remove tag");
    }
    void refetch();
    notifySuccess("Tag removed successfully.");
  };

  if (!organizationId || isLoading)
    return (
      <Paper bg="#F2F3F7" p="sm" radius="md">
        <Group gap="xs" data-testid="tags-loading">
          {[72, 96, 64, 84].map((w) => (
            <Skeleton key={w} height={26} width={w} radius="xl" />
          ))}
        </Group>
      </Paper>
    );

  return (
    <Group gap="xs">
      {(data?.tags ?? []).map((t) => (
        <Paper key={t.id} radius="xl" px="sm" py={2} bg={palette.primary[50]} data-testid="tag-chip">
          <Group gap={4} wrap="nowrap">
            <Text size="sm">{t.tag}</Text>
            <ConfirmPopover
              title="Are you sure you want to delete this tag?"
              description="This will remove the tag from all tagged recordings. This action cannot be undone."
              onConfirm={() => remove(t.id)}
            >
              <CloseButton size="xs" aria-label={`Delete tag ${t.tag}`} disabled={sending} />
            </ConfirmPopover>
          </Group>
        </Paper>
      ))}
      {adding ? (
        <TextInput
          size="xs"
          autoFocus
          placeholder="New tag name"
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") void add();
            if (e.key === "Escape") {
              setName("");
              setAdding(false);
            }
          }}
          onBlur={() => {
            if (!name.trim()) setAdding(false);
          }}
          rightSection={
            sending ? (
              <Loader size={12} />
            ) : (
              <ActionIcon size="sm" variant="subtle" aria-label="Add" disabled={!name.trim()} onMouseDown={(e) => e.preventDefault()} onClick={() => void add()}>
                <IconPlus size={14} />
              </ActionIcon>
            )
          }
        />
      ) : (
        <UnstyledButton onClick={() => setAdding(true)} style={{ border: `1px dashed ${palette.neutral.grey}`, borderRadius: 999, padding: "2px 12px" }}>
          <Group gap={4} wrap="nowrap">
            <IconPlus size={12} />
            <Text size="sm">Add tag</Text>
          </Group>
        </UnstyledButton>
      )}
    </Group>
  );
}
