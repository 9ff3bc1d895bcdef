// The record's edit dialogs keep what the user types while they stay open, whatever the page
// hands them again meanwhile (a re-render with a fresh but equal prop, a refetched record), and
// start again from the record each time they open.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { expect, it } from "vitest";
import { renderWithApp } from "../../test/renderWithApp";
import { EditTagsDialog } from "./EditTagsDialog";
import { SpeakerNamesDialog } from "./SpeakerNamesDialog";

const save = async () => {};

// Stands for the page: each of its renders builds the dialog's props afresh.
let showPage: (page: { opened: boolean; render: number }) => void = () => {};
function Page({ dialog }: { dialog: (opened: boolean) => ReactNode }) {
  const [page, setPage] = useState({ opened: true, render: 0 });
  showPage = setPage;
  return dialog(page.opened);
}

interface Case {
  what: string;
  dialog: (opened: boolean) => ReactNode;
  field: () => HTMLInputElement;
  stored: string;
}

const cases: Case[] = [
  {
    what: "tags of a record without tags",
    // The page passes `record.tags ?? []`: a new empty list on each of its renders.
    dialog: (opened) => (
      <MemoryRouter>
        <EditTagsDialog opened={opened} onClose={() => {}} organizationId={null} currentTags={[]} onSave={save} />
      </MemoryRouter>
    ),
    field: () => screen.getByPlaceholderText(/tag/i) as HTMLInputElement,
    stored: "",
  },
  {
    what: "speaker names",
    dialog: (opened) => <SpeakerNamesDialog opened={opened} onClose={() => {}} speakerNames={{ speaker_1: "Ana" }} onSave={save} />,
    field: () => screen.getByLabelText("Speaker 1") as HTMLInputElement,
    stored: "Ana",
  },
];

it.each(cases)("$what: typing survives a re-render of the page, and a new opening starts from the record", async ({ dialog, field, stored }) => {
  renderWithApp(<Page dialog={dialog} />);
  await waitFor(() => expect(field().value).toBe(stored));
  await userEvent.clear(field());
  await userEvent.type(field(), "Planning");
  expect(field().value).toBe("Planning");

  act(() => showPage({ opened: true, render: 1 }));
  expect(field().value).toBe("Planning");

  act(() => showPage({ opened: false, render: 2 }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  act(() => showPage({ opened: true, render: 3 }));
  await waitFor(() => expect(field().value).toBe(stored));
});
