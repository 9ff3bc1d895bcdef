// When custom styles are deleted, every organization file on this computer that selects one of
// them falls back to "plain", not only the selected organization's.
import { appLogger } from "../../utils/appLogger";
import { getOrganizationStoreOf } from "./stores";
import { writeDesktopAppSettings } from "./desktopAppSettings";
import { isBuiltInTextStyleId } from "./textStyles";

/**
 * Resets `textStyle` to "plain" in each given organization's file whose style is deleted
 * (`deleted` true for every custom style). The selected organization's change is pushed to the
 * back end like any change of the user's; the others are written locally only. Answers the
 * organizations changed; a file that cannot be written is logged and skipped.
 */
export async function resetDeletedTextStyle(organizationIds: readonly string[], deleted: (id: string) => boolean, selectedOrganizationId: string | null): Promise<string[]> {
  const changed: string[] = [];
  for (const organizationId of new Set(organizationIds)) {
    try {
      const store = await getOrganizationStoreOf(organizationId);
      if (!store) continue;
      const style = await store.get<unknown>("textStyle");
      if (typeof style !== "string" || style === "" || isBuiltInTextStyleId(style) || !deleted(style)) continue;
      await writeDesktopAppSettings(store, { textStyle: "plain" }, organizationId === selectedOrganizationId);
      changed.push(organizationId);
    } catch (error) {
      appLogger.error("Failed to reset a deleted text style", error);
    }
  }
  return changed;
}
