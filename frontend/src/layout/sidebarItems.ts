import { IconFolder, IconHelp, IconKeyboard, IconLanguage, IconMicrophone, IconSettings, type Icon } from "@tabler/icons-react";
import type { Project } from "../state/types";

export interface SidebarItem {
  label: string;
  icon: Icon;
  path: string;
}

export const sidebarItems: SidebarItem[] = [
  { label: "Projects", icon: IconFolder, path: "/projects" },
  { label: "Talvera", icon: IconMicrophone, path: "/transcribe" },
  { label: "Translator", icon: IconLanguage, path: "/translate" },
  { label: "Voice Typing", icon: IconKeyboard, path: "/" },
  { label: "Settings", icon: IconSettings, path: "/settings" },
];

export const helpItem: SidebarItem = { label: "Help", icon: IconHelp, path: "/help" };

/** The projects listed under "Projects": personal ones left out, sorted by name in the user's locale. */
export function sidebarProjects(projects: Project[] | undefined, locale?: string): Project[] {
  return (projects ?? []).filter((p) => !p.is_personal).sort((a, b) => a.name.localeCompare(b.name, locale));
}
