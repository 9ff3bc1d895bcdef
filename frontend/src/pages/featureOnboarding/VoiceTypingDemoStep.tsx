// Last voice-typing step: the user dictates into three pretend applications. The text arrives
// the ordinary way: the overlay's controller finishes the dictation and the program pastes it
// into the focused field of this window.
import { Avatar, Badge, Box, Group, Stack, Tabs, Text, TextInput, Textarea, Title } from "@mantine/core";
import { IconCheck } from "@tabler/icons-react";
import { useEffect, useReducer, useRef } from "react";
import chatIcon from "../../assets/app-slack.svg";
import mailIcon from "../../assets/app-gmail.svg";
import notesIcon from "../../assets/app-notes.svg";
import avatar from "../../assets/human-avatar.svg";
import { AppearingButton } from "../../components/onboarding/AppearingButton";
import { OnboardingStepLayout } from "../../components/onboarding/OnboardingStepLayout";
import { useShortcutPressed } from "../../hooks/useShortcutPressed";
import { palette } from "../../utils/palette";
import { DEMO_TABS, INITIAL_DEMO, demoButton, demoReducer, type DemoTab } from "./demoProgress";
import { MockAppWindow } from "./MockAppWindow";
import { ShortcutKeys } from "../../components/ShortcutKeys";

export const CONTACT = "Maya";

const TAB_LABELS: Record<DemoTab, string> = { slack: "Slack", email: "Gmail", notes: "Notes" };

const EMAIL_SAMPLE = `Ummm Hi ${CONTACT},\nLet’s connect soon. Are you available on friday at 3, no actually at 4?\n\nBest,\n<your name>`;
const NOTES_SAMPLE = `"I want to pick up a few things from the store:\n1. Bread\n2. Potato chips\n3. Ice cream"`;

const borderless = { input: { border: "none", background: "transparent", padding: 0 } };

export function VoiceTypingDemoStep({ onFinish }: { onFinish: () => void }) {
  const [state, dispatch] = useReducer(demoReducer, INITIAL_DEMO);
  const { shortcutPressed } = useShortcutPressed();
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);

  useEffect(() => dispatch({ type: "shortcut", held: shortcutPressed }), [shortcutPressed]);
  // The pasted text lands in whatever has the focus: keep it on the active tab's field.
  useEffect(() => field.current?.focus(), [state.active]);

  const onText = (tab: DemoTab) => (event: { currentTarget: { value: string } }) => dispatch({ type: "text", tab, text: event.currentTarget.value });
  const button = demoButton(state);

  const windows: Record<DemoTab, React.ReactNode> = {
    slack: (
      <MockAppWindow icon={chatIcon} name={TAB_LABELS.slack}>
        <Stack justify="flex-end" style={{ flex: 1 }} gap="md">
          <Group align="flex-start" wrap="nowrap">
            <Avatar src={avatar} size={64} radius="xl" style={{ background: "#8B5CF6" }} />
            <Box>
              <Text fw={700}>{CONTACT}</Text>
              <Text>Hey, how is Quorel working for you?</Text>
            </Box>
          </Group>
          <TextInput ref={field} aria-label="Reply" placeholder="Hold the shortcut key to voice type a reply..." value={state.texts.slack} onChange={onText("slack")} />
        </Stack>
      </MockAppWindow>
    ),
    email: (
      <MockAppWindow icon={mailIcon} name={TAB_LABELS.email}>
        <Stack gap="xs" style={{ flex: 1 }}>
          <Text fw={700}>Subject: Quick Update</Text>
          <Badge color="green" variant="light" tt="none" w="fit-content">
            Try saying...
          </Badge>
          <Textarea ref={field} aria-label="Message" placeholder={EMAIL_SAMPLE} value={state.texts.email} onChange={onText("email")} styles={borderless} autosize minRows={8} />
        </Stack>
      </MockAppWindow>
    ),
    notes: (
      <MockAppWindow icon={notesIcon} name={TAB_LABELS.notes}>
        <Stack gap="xs" style={{ flex: 1 }}>
          <Text fz={50} lh={1}>
            🤫
          </Text>
          <Badge color="green" variant="light" tt="none" w="fit-content">
            Whisper close to your mic...
          </Badge>
          <Textarea ref={field} aria-label="Note" placeholder={NOTES_SAMPLE} value={state.texts.notes} onChange={onText("notes")} styles={borderless} autosize minRows={6} />
        </Stack>
      </MockAppWindow>
    ),
  };

  return (
    <OnboardingStepLayout
      panel="grey"
      action={
        button?.kind === "finish" ? (
          <AppearingButton shown onClick={onFinish}>
            Start Voice Typing
          </AppearingButton>
        ) : (
          <AppearingButton shown={button?.kind === "next"} onClick={() => button?.kind === "next" && dispatch({ type: "tab", tab: button.tab })}>
            Next
          </AppearingButton>
        )
      }
      right={
        <Box h="100%" p="xl" style={{ display: "flex", flexDirection: "column", justifyContent: "center" }}>
          <Tabs value={state.active} onChange={(tab) => tab && dispatch({ type: "tab", tab: tab as DemoTab })}>
            <Tabs.List mb="md">
              {DEMO_TABS.map((tab) => (
                <Tabs.Tab
                  key={tab}
                  value={tab}
                  rightSection={
                    state.completed.includes(tab) ? (
                      <Box data-testid={`done-${tab}`} style={{ width: 16, height: 16, borderRadius: 8, background: palette.success[500], display: "flex", alignItems: "center", justifyContent: "center" }}>
                        <IconCheck size={11} color="white" stroke={3} />
                      </Box>
                    ) : undefined
                  }
                >
                  {TAB_LABELS[tab]}
                </Tabs.Tab>
              ))}
            </Tabs.List>
          </Tabs>
          {windows[state.active]}
        </Box>
      }
    >
      <Title order={2}>Press the keyboard shortcut to use it live.</Title>
      <Text>
        Hold down the <ShortcutKeys /> key, speak, and let go to insert spoken text.
      </Text>
    </OnboardingStepLayout>
  );
}
