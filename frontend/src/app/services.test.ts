// The start-up registry check the application starts with.
import { describe, expect, it } from "vitest";
import { APP_SERVICE_KEYS, completeRegistry, type AppServices } from "./appServices";
import { appServices } from "./services";

describe("completeRegistry", () => {
  const full = Object.fromEntries(APP_SERVICE_KEYS.map((key) => [key, () => undefined])) as unknown as AppServices;

  it("accepts a registry that provides every service", () => {
    expect(completeRegistry(full)).toBe(full);
  });

  it("is what the application registers: every feature provides its service", () => {
    expect(() => completeRegistry(appServices)).not.toThrow();
  });

  it("refuses one with a service missing, naming it", () => {
    const { useProjects: _projects, checkForUpdates: _updates, ...rest } = full;
    expect(() => completeRegistry(rest)).toThrow("The start-up registry provides no checkForUpdates, useProjects");
  });
});
