// Waits for a record's final transcription while the component that holds the hook is shown.
import { useCallback, useEffect, useRef } from "react";
import { useWaitForAsyncTranscriptionCompletedMutation } from "../services/api/regionalApi";
import { waitForAsyncCompletion } from "../services/recording/waitForAsync";

export function useWaitForAsyncCompleted({ onComplete, onError }: { onComplete: () => unknown; onError: (error: unknown) => unknown }): { wait: (args: { id?: string | null }) => void } {
  const [request] = useWaitForAsyncTranscriptionCompletedMutation();
  const mounted = useRef(true);
  const callbacks = useRef({ onComplete, onError });
  callbacks.current = { onComplete, onError };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const wait = useCallback(
    ({ id }: { id?: string | null }) => {
      if (!id) return;
      void waitForAsyncCompletion({
        id,
        request: (recordId) => request(recordId).unwrap(),
        onComplete: () => callbacks.current.onComplete(),
        onError: (error) => callbacks.current.onError(error),
        isActive: () => mounted.current,
      });
    },
    [request],
  );
  return { wait };
}
