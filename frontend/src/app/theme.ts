// The application's theme: light scheme only, the primary scale, Inter, and component defaults.
import { createTheme, type CSSVariablesResolver, type MantineColorsTuple } from "@mantine/core";
import { palette } from "../utils/palette";
import classes from "./theme.module.css";

const primary: MantineColorsTuple = [
  "#CFE4FD", "#B0D4FF", "#97C7FF", "#83BBFF", "#5BA3FF", "#1881FF", "#0066DD", "#004AA3", "#003B82", "#263971",
];

const TEXT = "#263971";

export const appTheme = createTheme({
  primaryColor: "primary",
  primaryShade: 5,
  colors: { primary },
  black: TEXT,
  fontFamily: "Inter, system-ui, sans-serif",
  headings: { fontFamily: "Inter, system-ui, sans-serif" },
  defaultRadius: "md",
  breakpoints: { xs: "40rem", sm: "48rem", md: "64rem", lg: "80rem", xl: "96rem" },
  components: {
    Button: { defaultProps: { size: "sm", radius: "md" } },
    TextInput: { defaultProps: { size: "sm" } },
    PasswordInput: { defaultProps: { size: "sm" } },
    Skeleton: { classNames: { root: classes.skeleton } },
    Switch: { styles: { track: { cursor: "pointer" } } },
    // A dialog is in the page from the render that opens it (a transition would add it a frame or
    // more later, while keys typed at once go elsewhere) and fades in where it stays, so a click
    // lands on what is drawn under the pointer.
    Modal: {
      defaultProps: { centered: true, radius: "12px", overlayProps: { backgroundOpacity: 0.1, blur: 2 }, transitionProps: { duration: 0 } },
      classNames: { content: classes.dialogFadeIn, overlay: classes.dialogFadeIn },
      styles: { content: { background: "white" }, header: { background: "white" } },
    },
    Table: {
      defaultProps: { horizontalSpacing: "xl", verticalSpacing: "sm" },
      styles: {
        th: { fontSize: 12, fontWeight: 600, textTransform: "uppercase" },
        tr: { borderColor: "var(--mantine-color-gray-3)" },
      },
    },
    Tooltip: {
      defaultProps: { withArrow: true, arrowSize: 8 },
      styles: { tooltip: { background: "white", color: TEXT, border: `1px solid ${palette.neutral.darkBlue}` } },
    },
  },
});

export const cssVariablesResolver: CSSVariablesResolver = () => ({
  variables: {},
  light: {
    "--mantine-color-text": TEXT,
    "--mantine-color-default-color": TEXT,
    "--mantine-color-dimmed": "#486284",
    "--mantine-color-body": "transparent",
  },
  dark: {},
});
