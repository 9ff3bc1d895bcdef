// The two request caches of the back end: one on the global origin, one on the selected
// region's origin. Endpoints are added with injectEndpoints (services/api/globalApi.ts and
// regionalApi.ts). Requests go through the shell's HTTP facility, within the allowed hosts.
import { createApi } from "@reduxjs/toolkit/query/react";
import { settings } from "../config/settings";
import { baseQuery } from "../services/api/baseQuery";

export const globalApi = createApi({
  reducerPath: "globalApi",
  baseQuery: baseQuery(settings.backendUrl),
  keepUnusedDataFor: 0,
  tagTypes: ["Projects"],
  endpoints: () => ({}),
});

interface RegionState {
  region: { regionBaseUrl: string };
}

export const regionalApi = createApi({
  reducerPath: "regionalApi",
  // The region's origin is read afresh for every request: a change of region applies to the next one.
  baseQuery: baseQuery((api) => (api.getState() as RegionState).region.regionBaseUrl),
  keepUnusedDataFor: 0,
  tagTypes: ["Transcriptions", "Transcription"],
  endpoints: () => ({}),
});
