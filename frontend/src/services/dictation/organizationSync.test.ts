import { afterEach, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";
import { setAuthStatus } from "../../state/authStore";
import { setRegion } from "../../state/regionStore";
import { makeStore } from "../../state/store";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { membership, userInfo } from "../../test/renderWithApp";
import { answerOrganizationRequests, followOrganization } from "./organizationSync";

afterEach(() => removeFakeBridge());

it("gives an overlay that started late the main window's organization, region and user", async () => {
  // One bridge stands for both windows: an emitted event reaches every listener.
  installFakeBridge("overlay");
  const main = makeStore();
  const info = userInfo([membership("o2", { is_creator: false })]);
  main.dispatch(setUserInfo(info));
  main.dispatch(setSelectedOrganizationId("o2"));
  main.dispatch(setRegion({ name: "eu", baseUrl: "https://eu.example" }));
  await answerOrganizationRequests(main);

  // Signed out, the main window does not answer.
  const early = makeStore();
  const stopEarly = await followOrganization(early);
  expect(early.getState().user.selectedOrganizationId).toBeNull();
  stopEarly();

  main.dispatch(setAuthStatus("authenticated"));
  const overlay = makeStore();
  await followOrganization(overlay);
  await Promise.resolve();
  expect(overlay.getState().user.selectedOrganizationId).toBe("o2");
  expect(overlay.getState().region).toEqual({ regionName: "eu", regionBaseUrl: "https://eu.example" });
  expect(overlay.getState().user.info).toEqual(info);
});
