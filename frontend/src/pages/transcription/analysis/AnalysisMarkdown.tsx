// Analysis text rendered as CommonMark. Raw HTML stays text; link addresses survive only when
// relative or of a safe scheme (others are dropped, the text stays); images are never loaded:
// a generated text could otherwise make the app fetch any address, so they show as links.
// Links open in the system browser, never inside the app's window.
import { Anchor, Box, Code, Text, Title } from "@mantine/core";
import type { MouseEvent, ReactNode } from "react";
import Markdown, { defaultUrlTransform, type Components } from "react-markdown";
import { openUrl } from "../../../platform/opener";

function openOutside(event: MouseEvent, href: string) {
  event.preventDefault();
  openUrl(href).catch((error) => console.error("[Analysis] Link not opened:", error));
}

function SafeLink({ href, children }: { href?: string; children?: ReactNode }) {
  if (!href) return <>{children}</>;
  return (
    <Anchor href={href} onClick={(e) => openOutside(e, href)}>
      {children}
    </Anchor>
  );
}

const components: Components = {
  h1: ({ children }) => <Title order={3} fz="xl" fw={700} mb="xs">{children}</Title>,
  h2: ({ children }) => <Title order={4} fz="lg" fw={600} mb="xs">{children}</Title>,
  h3: ({ children }) => <Title order={5} fz="md" fw={600} mb="xs">{children}</Title>,
  p: ({ children }) => <Text component="p" lh={1.6} style={{ whiteSpace: "pre-wrap" }} my="xs">{children}</Text>,
  ul: ({ children }) => <Box component="ul" pl="lg" style={{ listStyleType: "disc" }}>{children}</Box>,
  ol: ({ children }) => <Box component="ol" pl="lg" style={{ listStyleType: "decimal" }}>{children}</Box>,
  li: ({ children }) => <Box component="li" lh={1.6}>{children}</Box>,
  code: ({ className, children }) =>
    className?.startsWith("language-") ? (
      <Code block style={{ borderRadius: 8, overflow: "auto", fontSize: "0.9em", lineHeight: 1.4 }}>{children}</Code>
    ) : (
      <Code style={{ padding: "2px 4px", borderRadius: 4, fontSize: "0.9em" }}>{children}</Code>
    ),
  blockquote: ({ children }) => <Box component="blockquote" pl="sm" ml={0} c="gray.6" style={{ borderLeft: "4px solid var(--mantine-color-gray-4)", fontStyle: "italic" }}>{children}</Box>,
  strong: ({ children }) => <Text span fw={600}>{children}</Text>,
  em: ({ children }) => <Text span fs="italic">{children}</Text>,
  hr: () => <Box component="hr" style={{ border: 0, borderTop: "1px solid var(--mantine-color-gray-3)" }} />,
  a: ({ href, children }) => <SafeLink href={href}>{children}</SafeLink>,
  img: ({ src, alt }) => {
    const address = typeof src === "string" ? src : "";
    return address ? <SafeLink href={address}>{alt || address}</SafeLink> : <>{alt}</>;
  },
};

export function AnalysisMarkdown({ text }: { text: string }) {
  return (
    <Box style={{ userSelect: "text" }} data-testid="analysis-markdown">
      <Markdown components={components} urlTransform={defaultUrlTransform}>
        {text}
      </Markdown>
    </Box>
  );
}
