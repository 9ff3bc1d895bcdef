// The one request function of both request caches: identity headers, query and body encoding,
// answer normalisation and the answer policy (401 ends the session, 403 is logged, 500 tells
// the user). It never throws: every outcome is {data} or {error}.
import type { BaseQueryApi, BaseQueryFn } from "@reduxjs/toolkit/query";
import { notifyError } from "../../components/notifications";
import { fetch as nativeFetch } from "../../platform/http";
import { getAppVersion } from "../../utils/appVersion";
import { getPlatformName } from "../../utils/platformName";
import { reportRejectedAnswer } from "../auth/sessionEnd";
import { getValidAccessToken } from "../auth/tokens";
import { encodeQuery, type QueryValue } from "./queryString";

export type HttpMethod = "GET" | "POST" | "PUT" | "DELETE";

export interface RequestDescriptor {
  /** Path under the base, e.g. "/api/v1/projects/". */
  url: string;
  method?: HttpMethod;
  /** A FormData goes as it is; anything else as JSON text. */
  body?: unknown;
  params?: Readonly<Record<string, QueryValue>>;
  /** Error statuses the caller expects (a long poll's 408): returned without the answer policy. */
  expectedErrorStatuses?: readonly number[];
}

export type ApiError = { status: number; data: unknown } | { status: "FETCH_ERROR"; error: string };
export type ApiResult = { data: unknown; error?: undefined } | { error: ApiError; data?: undefined };

/** The base origin: fixed, or read from the window's state for every request. */
export type BaseUrl = string | ((api: Pick<BaseQueryApi, "getState">) => string);

export const SERVER_ERROR_MESSAGE = "Server error. Please try again later.";

function message(error: unknown): string {
  if (error instanceof Error) return error.message || "Unknown error";
  if (typeof error === "string" && error) return error;
  return "Unknown error";
}

async function osName(): Promise<string> {
  try {
    return await getPlatformName();
  } catch {
    return "";
  }
}

/** Sends one request and normalises the answer; no policy. */
export async function sendRequest(baseUrl: string, request: RequestDescriptor): Promise<ApiResult> {
  try {
    let token: string | null = null;
    try {
      token = await getValidAccessToken();
    } catch {
      token = null;
    }
    const query = request.params ? encodeQuery(request.params) : "";
    const url = `${baseUrl}${request.url}${query ? `?${query}` : ""}`;
    const headers: Record<string, string> = {
      "X-Access-Token": `Bearer ${token ?? "null"}`,
      "X-App-Version": getAppVersion() ?? "",
      "X-OS": await osName(),
    };
    let body: BodyInit | undefined;
    if (request.body instanceof FormData) body = request.body;
    else if (request.body !== undefined) {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(request.body);
    }

    const response = await nativeFetch(url, { method: request.method ?? "GET", headers, body });
    const contentType = response.headers.get("content-type") ?? "";
    const text = await response.text();
    const json = text !== "" && contentType.includes("application/json");
    // A body declared JSON that does not parse fails the call as a transport failure.
    const parsed: unknown = json ? JSON.parse(text) : null;
    if (response.ok) return { data: parsed };
    return { error: { status: response.status, data: json ? parsed : text } };
  } catch (error) {
    return { error: { status: "FETCH_ERROR", error: message(error) } };
  }
}

async function applyAnswerPolicy(error: ApiError, path: string, api: Pick<BaseQueryApi, "dispatch">): Promise<void> {
  console.error("API Error:", error, path);
  switch (error.status) {
    case 401:
      console.log("[baseQuery] handling 401");
      await reportRejectedAnswer(error.status, api.dispatch);
      console.log("[baseQuery] 401 handled - auth state unauthenticated");
      break;
    case 403:
      console.log("[baseQuery] Forbidden access");
      break;
    case 500:
      notifyError(SERVER_ERROR_MESSAGE);
      console.error("[baseQuery] Server error", error);
      break;
  }
}

/** The request function of one request cache. */
export function baseQuery(base: BaseUrl): BaseQueryFn<RequestDescriptor, unknown, ApiError> {
  return async (request, api) => {
    let baseUrl: string;
    try {
      baseUrl = typeof base === "string" ? base : base(api);
    } catch (error) {
      return { error: { status: "FETCH_ERROR", error: message(error) } };
    }
    const result = await sendRequest(baseUrl, request);
    if (result.error) {
      const status = result.error.status;
      if (typeof status === "number" && request.expectedErrorStatuses?.includes(status)) return { error: result.error };
      try {
        await applyAnswerPolicy(result.error, request.url, api);
      } catch (policyError) {
        console.error("[baseQuery] Answer policy failed:", policyError);
      }
      return { error: result.error };
    }
    return { data: result.data };
  };
}
