// The live-transcription introduction, shown once before the Transcribe page.
import start from "../../assets/onboarding-talvera-start.svg";
import summarize from "../../assets/onboarding-talvera-summarize.svg";
import transcription from "../../assets/onboarding-talvera-transcription.svg";
import { useAppDispatch } from "../../app/hooks";
import { getAppRouter } from "../../app/routes";
import { FeatureTour, type TourCard } from "./FeatureTour";
import { finishFeatureOnboarding } from "./finishFeatureOnboarding";

const CARDS: readonly TourCard[] = [
  { title: "Start talking", description: "Record and save your conversations.", picture: start },
  { title: "Transcribe", description: "See every word appear instantly.", picture: transcription },
  { title: "Summarize and organize", description: "Get insights and searchable transcripts.", picture: summarize },
];

export default function TalveraOnboarding() {
  const dispatch = useAppDispatch();
  return (
    <FeatureTour
      heading="Start using Talvera"
      paragraph="Transcribe conversations in real time, generate summaries, analysis, and answers to your questions."
      cards={CARDS}
      finishLabel="Start using Talvera"
      onFinish={() => void finishFeatureOnboarding("talvera", dispatch, getAppRouter())}
    />
  );
}
