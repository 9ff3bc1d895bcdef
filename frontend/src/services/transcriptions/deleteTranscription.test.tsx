import { screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithApp } from "../../test/renderWithApp";
import { DELETE_DONE_MESSAGE, DELETE_FAILED_MESSAGE, deleteTranscriptionAndRecording, LOCAL_FILE_LEFT_MESSAGE } from "./deleteTranscription";

const refused = () => Promise.reject({ status: 403, data: { detail: "no" } });
const unreachable = () => Promise.reject({ status: "FETCH_ERROR", error: "connection refused" });

describe("deleteTranscriptionAndRecording", () => {
  it.each([
    { name: "back end agrees", record: () => Promise.resolve(null), local: () => Promise.resolve(null), result: true, removedLocally: true, message: DELETE_DONE_MESSAGE },
    { name: "back end refuses", record: refused, local: () => Promise.resolve(null), result: false, removedLocally: false, message: DELETE_FAILED_MESSAGE },
    { name: "back end unreachable", record: unreachable, local: () => Promise.resolve(null), result: false, removedLocally: false, message: DELETE_FAILED_MESSAGE },
    { name: "local removal fails", record: () => Promise.resolve(null), local: () => Promise.reject("disk"), result: true, removedLocally: true, message: LOCAL_FILE_LEFT_MESSAGE },
  ])("$name", async ({ record, local, result, removedLocally, message }) => {
    renderWithApp(null);
    const order: string[] = [];
    const outcome = await deleteTranscriptionAndRecording("tr1", {
      removeRecord: async (id) => {
        order.push(`record ${id}`);
        return record();
      },
      removeRecording: async (id) => {
        order.push(`local ${id}`);
        return local();
      },
    });
    expect(outcome).toBe(result);
    // The local file is touched only after the back end's answer, and only when it said yes.
    expect(order).toEqual(removedLocally ? ["record tr1", "local tr1"] : ["record tr1"]);
    await waitFor(() => expect(screen.getByText(message)).toBeTruthy());
  });
});
