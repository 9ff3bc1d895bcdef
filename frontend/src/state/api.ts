// The two request caches of the back end: one on the global origin, one on the selected
// region's origin. Endpoints are added by the features that use them (injectEndpoints).
// Requests go through the shell's HTTP facility, within the allowed hosts.
import { createApi, fetchBaseQuery, type BaseQueryFn, type FetchArgs, type FetchBaseQueryError } from "@reduxjs/toolkit/query/react";
import { settings } from "../config/settings";
import { fetch as nativeFetch } from "../platform/http";

const fetchFn = (input: RequestInfo | URL, init?: RequestInit) => nativeFetch(input as string | URL | Request, init);

export const globalApi = createApi({
  reducerPath: "globalApi",
  baseQuery: fetchBaseQuery({ baseUrl: settings.backendUrl, fetchFn }),
  keepUnusedDataFor: 0,
  tagTypes: ["Projects", "Transcriptions"],
  endpoints: () => ({}),
});

interface RegionState {
  region: { regionBaseUrl: string };
}

// The region's origin is read afresh for every request: a change of region applies to the next one.
const regionalBaseQuery: BaseQueryFn<string | FetchArgs, unknown, FetchBaseQueryError> = (args, api, extra) => {
  const baseUrl = (api.getState() as RegionState).region.regionBaseUrl;
  return fetchBaseQuery({ baseUrl, fetchFn })(args, api, extra);
};

export const regionalApi = createApi({
  reducerPath: "regionalApi",
  baseQuery: regionalBaseQuery,
  keepUnusedDataFor: 0,
  tagTypes: ["Projects", "Transcriptions"],
  endpoints: () => ({}),
});
