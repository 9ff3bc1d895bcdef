// Keeps networkStore.isOnline in step with the machine's connectivity.
import { useEffect, useRef } from "react";
import { useAppDispatch, useAppSelector } from "../app/hooks";
import { notifySuccess } from "../components/notifications";
import { setOnlineStatus } from "../state/networkStore";

export function useOnlineStatus(): { isOnline: boolean } {
  const dispatch = useAppDispatch();
  const isOnline = useAppSelector((s) => s.network.isOnline);
  const lastKnown = useRef<boolean | null>(null);

  useEffect(() => {
    lastKnown.current = navigator.onLine;
    dispatch(setOnlineStatus(navigator.onLine));
    const online = () => {
      dispatch(setOnlineStatus(true));
      if (lastKnown.current === false) notifySuccess("You're back online");
      lastKnown.current = true;
    };
    const offline = () => {
      dispatch(setOnlineStatus(false));
      lastKnown.current = false;
    };
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
    };
  }, [dispatch]);

  return { isOnline };
}
