import { Center } from "@mantine/core";
import { FullWindowScreen } from "../components/FullWindowScreen";
import { Wordmark } from "../components/Wordmark";
import classes from "./LoadingScreen.module.css";

export function LoadingScreen() {
  return (
    <FullWindowScreen>
      <Center h="100%" data-testid="loading-screen">
        <div className={classes.pulse}>
          <Wordmark width={460} />
        </div>
      </Center>
    </FullWindowScreen>
  );
}
