// How a project is drawn everywhere (sidebar, lists, badges, project pages): its icon from one
// table of choices and its colour, with the defaults for missing or unknown values.
import {
  IconArchive, IconAtom, IconAward, IconBackpack, IconBolt, IconBook, IconBookmark, IconBriefcase, IconBrush, IconBuilding,
  IconBuildingBank, IconBulb, IconCalendar, IconCamera, IconCertificate, IconChartBar, IconChartLine, IconClipboard, IconCloud,
  IconCode, IconCoffee, IconCoin, IconCompass, IconDatabase, IconDeviceLaptop, IconEdit, IconFiles, IconFlag, IconFlask, IconFolder,
  IconGavel, IconGift, IconHeadphones, IconHeart, IconHome, IconKey, IconLeaf, IconLock, IconMail, IconMap, IconMath, IconMessage,
  IconMicrophone, IconMicroscope, IconMovie, IconMusic, IconNote, IconNotebook, IconPalette, IconPencil, IconPhone, IconPin,
  IconPlane, IconPresentation, IconReceipt, IconRocket, IconRun, IconScale, IconSchool, IconServer, IconShield, IconSparkles,
  IconStar, IconTag, IconTarget, IconTrendingUp, IconTrophy, IconUsers, IconWorld, type Icon,
} from "@tabler/icons-react";
import { rgbOf } from "../../utils/color";
import { palette } from "../../utils/palette";

export const DEFAULT_PROJECT_ICON = "folder";
export const DEFAULT_PROJECT_COLOR: string = palette.primary[500];

export const PROJECT_COLOR_SWATCHES: readonly string[] = [
  "#1881FF", "#263971", "#00D868", "#FF5100", "#FF3A6E", "#7950F2", "#E64980", "#15AABF", "#383A3D",
];

export interface ProjectIconChoice {
  value: string;
  label: string;
  icon: Icon;
}

export const PROJECT_ICONS: readonly ProjectIconChoice[] = [
  { value: "folder", label: "Folder", icon: IconFolder },
  { value: "file", label: "Documents", icon: IconFiles },
  { value: "archive", label: "Archive", icon: IconArchive },
  { value: "bookmark", label: "Bookmark", icon: IconBookmark },
  { value: "pin", label: "Pin", icon: IconPin },
  { value: "tag", label: "Tag", icon: IconTag },
  { value: "star", label: "Star", icon: IconStar },
  { value: "heart", label: "Heart", icon: IconHeart },
  { value: "flag", label: "Flag", icon: IconFlag },
  { value: "sparkles", label: "Sparkles", icon: IconSparkles },
  { value: "bolt", label: "Energy", icon: IconBolt },
  { value: "bulb", label: "Idea", icon: IconBulb },
  { value: "rocket", label: "Rocket", icon: IconRocket },
  { value: "target", label: "Goal", icon: IconTarget },
  { value: "briefcase", label: "Briefcase", icon: IconBriefcase },
  { value: "building", label: "Office", icon: IconBuilding },
  { value: "bank", label: "Bank", icon: IconBuildingBank },
  { value: "presentation", label: "Presentation", icon: IconPresentation },
  { value: "chart", label: "Analytics", icon: IconChartBar },
  { value: "trending", label: "Growth", icon: IconTrendingUp },
  { value: "chart-line", label: "Trends", icon: IconChartLine },
  { value: "coin", label: "Finance", icon: IconCoin },
  { value: "receipt", label: "Receipts", icon: IconReceipt },
  { value: "scale", label: "Legal", icon: IconScale },
  { value: "gavel", label: "Law", icon: IconGavel },
  { value: "book", label: "Book", icon: IconBook },
  { value: "school", label: "School", icon: IconSchool },
  { value: "notebook", label: "Notebook", icon: IconNotebook },
  { value: "note", label: "Note", icon: IconNote },
  { value: "pencil", label: "Pencil", icon: IconPencil },
  { value: "edit", label: "Writing", icon: IconEdit },
  { value: "backpack", label: "Backpack", icon: IconBackpack },
  { value: "certificate", label: "Certificate", icon: IconCertificate },
  { value: "award", label: "Award", icon: IconAward },
  { value: "trophy", label: "Trophy", icon: IconTrophy },
  { value: "math", label: "Math", icon: IconMath },
  { value: "flask", label: "Chemistry", icon: IconFlask },
  { value: "microscope", label: "Research", icon: IconMicroscope },
  { value: "atom", label: "Science", icon: IconAtom },
  { value: "palette", label: "Design", icon: IconPalette },
  { value: "brush", label: "Paint", icon: IconBrush },
  { value: "camera", label: "Photo", icon: IconCamera },
  { value: "movie", label: "Video", icon: IconMovie },
  { value: "music", label: "Music", icon: IconMusic },
  { value: "microphone", label: "Microphone", icon: IconMicrophone },
  { value: "headphones", label: "Headphones", icon: IconHeadphones },
  { value: "code", label: "Code", icon: IconCode },
  { value: "laptop", label: "Laptop", icon: IconDeviceLaptop },
  { value: "server", label: "Server", icon: IconServer },
  { value: "database", label: "Database", icon: IconDatabase },
  { value: "cloud", label: "Cloud", icon: IconCloud },
  { value: "message", label: "Conversations", icon: IconMessage },
  { value: "mail", label: "Email", icon: IconMail },
  { value: "phone", label: "Phone", icon: IconPhone },
  { value: "users", label: "Team", icon: IconUsers },
  { value: "clipboard", label: "Tasks", icon: IconClipboard },
  { value: "calendar", label: "Calendar", icon: IconCalendar },
  { value: "home", label: "Home", icon: IconHome },
  { value: "coffee", label: "Coffee", icon: IconCoffee },
  { value: "gift", label: "Gift", icon: IconGift },
  { value: "leaf", label: "Nature", icon: IconLeaf },
  { value: "globe", label: "Global", icon: IconWorld },
  { value: "plane", label: "Travel", icon: IconPlane },
  { value: "compass", label: "Compass", icon: IconCompass },
  { value: "map", label: "Map", icon: IconMap },
  { value: "run", label: "Fitness", icon: IconRun },
  { value: "key", label: "Key", icon: IconKey },
  { value: "lock", label: "Private", icon: IconLock },
  { value: "shield", label: "Security", icon: IconShield },
];

const ICONS_BY_VALUE = new Map(PROJECT_ICONS.map((choice) => [choice.value, choice.icon]));

/** The icon of a stored display_icon; the folder for a missing or unknown value. */
export function projectIcon(value: string | null | undefined): Icon {
  return (value ? ICONS_BY_VALUE.get(value) : undefined) ?? IconFolder;
}

/**
 * The colour a project is drawn in. Colours are stored as "#RRGGBB"; anything that does not read
 * as a hex colour (missing, a colour name, garbage) is drawn in the default, so the tints made
 * from it below are always valid too.
 */
export function projectColor(color: string | null | undefined): string {
  return color && rgbOf(color) ? color.trim() : DEFAULT_PROJECT_COLOR;
}

/** The project colour at the given opacity (0 to 1), as a CSS colour. */
export function projectTint(color: string | null | undefined, alpha: number): string {
  const [r, g, b] = rgbOf(projectColor(color)) ?? [0, 0, 0];
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

/** Whether a typed colour can be stored: six hex digits after a number sign. */
export const isProjectColor = (color: string) => /^#[0-9a-f]{6}$/i.test(color.trim());
