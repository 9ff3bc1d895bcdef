// The routed application: "/force-update" outside the main layout, every page inside it.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { createBrowserRouter, type RouteObject } from "react-router";
import { MainLayout } from "../layout/MainLayout";

const VoiceTypingHome = lazy(() => import("../pages/voiceTyping/VoiceTypingHome"));
const SettingsPage = lazy(() => import("../pages/settings/SettingsPage"));
const TranscribePage = lazy(() => import("../pages/transcribe/TranscribePage"));
const TranslatePage = lazy(() => import("../pages/translate/TranslatePage"));
const ProjectsPage = lazy(() => import("../pages/projects/ProjectsPage"));
const ProjectDetailPage = lazy(() => import("../pages/projects/ProjectDetailPage"));
const TranscriptionDetailPage = lazy(() => import("../pages/transcription/TranscriptionDetailPage"));
const HelpPage = lazy(() => import("../pages/help/HelpPage"));
const ForceUpdateScreen = lazy(() => import("../pages/forceUpdate/ForceUpdateScreen"));

function page(Page: LazyExoticComponent<ComponentType>) {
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
