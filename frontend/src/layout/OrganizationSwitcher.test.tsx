import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import type { AppServices } from "../app/appServices";
import { trackEvent } from "../services/telemetry/analytics";
import { setSelectedOrganizationId } from "../state/userStore";
import type { Membership } from "../state/types";
import { membership, renderWithApp, userInfo } from "../test/renderWithApp";
import { OrganizationSwitcher } from "./OrganizationSwitcher";

vi.mock("../services/telemetry/analytics", async (original) => ({ ...(await original<object>()), trackEvent: vi.fn() }));

afterEach(() => vi.mocked(trackEvent).mockClear());

it("tells analytics the organization switched to", async () => {
  const personal = membership("o1", { organization_name: "Mine", is_personal: true });
  const team = membership("o2", { organization_name: "Team", is_creator: false });
  const services: AppServices = {
    switchOrganization: async (m: Membership) => void view.store.dispatch(setSelectedOrganizationId(m.organization_id)),
  };
  const view = renderWithApp(<OrganizationSwitcher collapsed={false} />, {
    services,
    state: { user: { info: userInfo([personal, team]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false } },
  });
  fireEvent.click(screen.getByRole("button", { name: /Mine/ }));
  const teamItem = await screen.findByRole("menuitem", { name: "Team" });
  await act(async () => fireEvent.click(teamItem));
  expect(vi.mocked(trackEvent).mock.calls).toEqual([["organization_change", { organizationId: "o2", membership: team }]]);
});
