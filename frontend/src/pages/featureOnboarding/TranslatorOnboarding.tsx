// The live-translation introduction, shown once before the Translate page.
import between from "../../assets/onboarding-translator-between.svg";
import fromTo from "../../assets/onboarding-translator-fromto.svg";
import start from "../../assets/onboarding-translator-start.svg";
import { useAppDispatch } from "../../app/hooks";
import { getAppRouter } from "../../app/routes";
import { FeatureTour, type TourCard } from "./FeatureTour";
import { finishFeatureOnboarding } from "./finishFeatureOnboarding";

const CARDS: readonly TourCard[] = [
  { title: "Start talking", description: "Record and save your translated conversations.", picture: start },
  { title: "Translate from-to", description: "Live translation to any of 60+ languages.", picture: fromTo },
  { title: "Translate between", description: "Live translation back and forth between any two languages.", picture: between },
];

export default function TranslatorOnboarding() {
  const dispatch = useAppDispatch();
  return (
    <FeatureTour
      heading="Start Live translation"
      paragraph="Translate conversations in real time with no waiting, even as people switch languages mid-sentence."
      cards={CARDS}
      finishLabel="Start using Translator"
      onFinish={() => void finishFeatureOnboarding("translator", dispatch, getAppRouter())}
    />
  );
}
