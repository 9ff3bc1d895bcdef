// The view state of a paged transcription list: search text, tag filter and page. A new search
// or filter starts again on page 1 (the matches may fit on fewer pages than the one shown), and
// the page is pulled back when deletes leave it beyond the last one.
import { useCallback, useReducer } from "react";
import { offsetOfPage, pageCountOf } from "./transcriptionListing";

export interface ListFilters {
  search: string;
  tagIds: string[];
  page: number;
}

export type ListFiltersAction =
  | { type: "search"; text: string }
  | { type: "toggleTag"; id: string }
  | { type: "clearTags" }
  | { type: "page"; page: number }
  | { type: "clamp"; count: number };

export const INITIAL_LIST_FILTERS: ListFilters = { search: "", tagIds: [], page: 1 };

export function listFiltersReducer(state: ListFilters, action: ListFiltersAction): ListFilters {
  switch (action.type) {
    case "search":
      return action.text === state.search ? state : { ...state, search: action.text, page: 1 };
    case "toggleTag":
      return { ...state, page: 1, tagIds: state.tagIds.includes(action.id) ? state.tagIds.filter((t) => t !== action.id) : [...state.tagIds, action.id] };
    case "clearTags":
      return { ...state, tagIds: [], page: 1 };
    case "page":
      return { ...state, page: Math.max(1, Math.floor(action.page)) };
    case "clamp": {
      const last = pageCountOf(action.count);
      return state.page > last ? { ...state, page: last } : state;
    }
  }
}

/**
 * The filters of one list. `clampTo(count)` follows each answer's count; it changes nothing (and
 * re-renders nothing) unless the page shown is beyond the last one.
 */
export function useListFilters() {
  const [state, dispatch] = useReducer(listFiltersReducer, INITIAL_LIST_FILTERS);
  const page = state.page;
  return {
    ...state,
    offset: offsetOfPage(state.page),
    setSearch: useCallback((text: string) => dispatch({ type: "search", text }), []),
    toggleTag: useCallback((id: string) => dispatch({ type: "toggleTag", id }), []),
    clearTags: useCallback(() => dispatch({ type: "clearTags" }), []),
    setPage: useCallback((next: number) => dispatch({ type: "page", page: next }), []),
    clampTo: useCallback(
      (count: number | undefined) => {
        if (count !== undefined && page > pageCountOf(count)) dispatch({ type: "clamp", count });
      },
      [page],
    ),
  };
}
