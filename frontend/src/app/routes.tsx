// The routed application: "/force-update" outside the main layout, every page inside it.
import { Suspense, type ComponentType } from "react";
import { createBrowserRouter, type RouteObject } from "react-router";
import { MainLayout } from "../layout/MainLayout";
import {
  ForceUpdateScreen,
  HelpPage,
  ProjectDetailPage,
  ProjectsPage,
  SettingsPage,
  TranscribePage,
  TranscriptionDetailPage,
  TranslatePage,
  VoiceTypingHome,
} from "./pages";

function page(Page: ComponentType) {
  return (
    <Suspense fallback={null}>
      <Page />
    </Suspense>
  );
}

export const appRoutes: RouteObject[] = [
  { path: "force-update", element: page(ForceUpdateScreen) },
  {
    path: "/",
    element: <MainLayout />,
    children: [
      { index: true, element: page(VoiceTypingHome) },
      { path: "settings", element: page(SettingsPage) },
      { path: "transcribe", element: page(TranscribePage) },
      { path: "translate", element: page(TranslatePage) },
      { path: "projects", element: page(ProjectsPage) },
      { path: "projects/:projectId", element: page(ProjectDetailPage) },
      { path: "transcription/:id", element: <Suspense fallback={null}><TranscriptionDetailPage mode="transcription" /></Suspense> },
      { path: "translation/:id", element: <Suspense fallback={null}><TranscriptionDetailPage mode="translation" /></Suspense> },
      { path: "help", element: page(HelpPage) },
    ],
  },
];

let appRouter: ReturnType<typeof createBrowserRouter> | undefined;

/** The page's router over its own history, made when the routed application first shows. */
export function getAppRouter() {
  appRouter ??= createBrowserRouter(appRoutes);
  return appRouter;
}
