// Account-wide endpoints on the global origin: user, settings, organizations, projects, tags.
import { globalApi as baseGlobalApi } from "../../state/api";
import type { Project, UserInfo } from "../../state/types";
import type { NotificationPreferences, Organization, Tag } from "./types";

interface SelectedOrganizationState {
  user: { selectedOrganizationId: string | null };
}

export interface CreateProjectArgs {
  organization_id: string;
  name: string;
  description?: string;
  display_icon: string;
  display_color: string;
}

export interface UpdateProjectArgs {
  id: string;
  name?: string;
  description?: string | null;
  display_icon?: string;
  display_color?: string;
  user_ids?: string[];
}

export interface EditTagsArgs {
  organization_id: string;
  /** The organization's complete new list; id null for a new tag, a tag left out is deleted. */
  tags: { id: string | null; tag: string }[];
}

const path = (prefix: string, id: string) => `${prefix}${encodeURIComponent(id)}`;

export const globalApi = baseGlobalApi.injectEndpoints({
  endpoints: (build) => ({
    getUserInfo: build.query<UserInfo, void>({
      query: () => ({ url: "/api/v1/user/info" }),
    }),
    updateDesktopAppSettings: build.mutation<unknown, { desktop_app_settings: string }>({
      query: (body) => ({ url: "/api/v1/user/settings/desktop", method: "POST", body }),
    }),
    getNotificationPreferences: build.query<NotificationPreferences, void>({
      query: () => ({ url: "/api/v1/user/settings/notification-preferences" }),
    }),
    updateNotificationPreferences: build.mutation<unknown, { activity: boolean } | { marketing: boolean }>({
      query: (body) => ({ url: "/api/v1/user/settings/notification-preferences", method: "PUT", body }),
      async onQueryStarted(change, { dispatch, queryFulfilled }) {
        const patch = dispatch(globalApi.util.updateQueryData("getNotificationPreferences", undefined, (draft) => Object.assign(draft, change)));
        try {
          await queryFulfilled;
        } catch {
          patch.undo();
        }
      },
    }),
    getOrganization: build.query<{ organization: Organization }, string>({
      query: (id) => ({ url: path("/api/v1/organizations/", id) }),
    }),
    listProjects: build.query<{ projects: Project[] }, { organization_id: string }>({
      query: (params) => ({ url: "/api/v1/projects/", params }),
      providesTags: ["Projects"],
    }),
    createProject: build.mutation<unknown, CreateProjectArgs>({
      query: ({ description, ...rest }) => ({
        url: "/api/v1/projects/",
        method: "POST",
        body: { ...rest, ...(description ? { description } : {}), user_ids: [] },
      }),
    }),
    getProject: build.query<{ project: Project }, string>({
      query: (id) => ({ url: path("/api/v1/projects/", id) }),
      providesTags: ["Projects"],
    }),
    updateProject: build.mutation<unknown, UpdateProjectArgs>({
      query: ({ id, ...body }) => ({ url: path("/api/v1/projects/", id), method: "PUT", body }),
      invalidatesTags: (_result, error) => (error ? [] : ["Projects"]),
      async onQueryStarted({ id, name, description }, { dispatch, getState, queryFulfilled }) {
        const organizationId = (getState() as unknown as SelectedOrganizationState).user.selectedOrganizationId;
        if (!organizationId) return;
        const patch = dispatch(
          globalApi.util.updateQueryData("listProjects", { organization_id: organizationId }, (draft) => {
            const project = draft.projects.find((p) => p.id === id);
            if (!project) return;
            if (name !== undefined) project.name = name;
            if (description !== undefined) project.description = description;
          }),
        );
        try {
          await queryFulfilled;
        } catch {
          patch.undo();
        }
      },
    }),
    deleteProject: build.mutation<unknown, string>({
      query: (id) => ({ url: path("/api/v1/projects/", id), method: "DELETE" }),
      invalidatesTags: (_result, error) => (error ? [] : ["Projects"]),
    }),
    getTags: build.query<{ tags: Tag[] }, { organization_id: string }>({
      query: (params) => ({ url: "/api/v1/tags/", params }),
    }),
    editTags: build.mutation<{ tags: Tag[] }, EditTagsArgs>({
      query: (body) => ({ url: "/api/v1/tags/", method: "POST", body }),
    }),
  }),
});

export const {
  useGetUserInfoQuery,
  useUpdateDesktopAppSettingsMutation,
  useGetNotificationPreferencesQuery,
  useUpdateNotificationPreferencesMutation,
  useGetOrganizationQuery,
  useListProjectsQuery,
  useCreateProjectMutation,
  useGetProjectQuery,
  useUpdateProjectMutation,
  useDeleteProjectMutation,
  useGetTagsQuery,
  useEditTagsMutation,
} = globalApi;
