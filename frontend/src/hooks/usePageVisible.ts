// Whether the page is on screen: false while its window is hidden or minimised.
import { useEffect, useState } from "react";

export function usePageVisible(): { visible: boolean } {
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  useEffect(() => {
    const update = () => setVisible(document.visibilityState !== "hidden");
    update();
    document.addEventListener("visibilitychange", update);
    return () => document.removeEventListener("visibilitychange", update);
  }, []);
  return { visible };
}
