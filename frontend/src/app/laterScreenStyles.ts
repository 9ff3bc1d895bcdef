// The style sheets of the screens and pages whose code loads after the first screen, put into the
// first page's own style sheet: a style sheet added to a page already drawn restyles and repaints
// the whole window although nothing it shows changes, and the other screens' code is fetched once
// the first screen is up. A component that brings a style sheet of its own into a later screen
// adds it here.
import "@mantine/carousel/styles.css";
import loginCarousel from "../pages/login/LoginCarousel.module.css";
import transcriptionRow from "../components/transcriptions/TranscriptionRow.module.css";
import recordButton from "../components/recording/RecordButton.module.css";
import playbackChunkText from "../components/transcript/PlaybackChunkText.module.css";

// Read here: the bundler keeps a module's style sheet only with the code that reads its classes.
for (const classes of [loginCarousel, transcriptionRow, recordButton, playbackChunkText])
  if (!classes || typeof classes !== "object") console.error("[STYLES] A later screen's style sheet did not load");
