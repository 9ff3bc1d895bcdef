import { act, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { renderWithApp } from "../test/renderWithApp";
import { useOnlineStatus } from "./useOnlineStatus";

function Probe() {
  const { isOnline } = useOnlineStatus();
  return <p>{isOnline ? "online" : "offline"}</p>;
}

afterEach(() => vi.restoreAllMocks());

it.each([
  ["starting online, going offline and back", true, ["offline", "online"]],
  ["starting offline and going online", false, ["online"]],
])("%s shows \"You're back online\" once", async (_, startOnline, events) => {
  vi.spyOn(navigator, "onLine", "get").mockReturnValue(startOnline);
  renderWithApp(<Probe />);
  expect(screen.getByText(startOnline ? "online" : "offline")).toBeTruthy();
  for (const event of events) act(() => void window.dispatchEvent(new Event(event)));
  act(() => void window.dispatchEvent(new Event("online")));
  expect(screen.getByText("online")).toBeTruthy();
  await waitFor(() => expect(screen.getAllByText("You're back online")).toHaveLength(1));
});
