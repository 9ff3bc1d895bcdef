// Window operations of the title bar. Failures are not reported: the bar just stays as it is.
import { getCurrentWindow } from "../../platform/window";

const ignore = () => {};

export const windowActions = {
  hide: () => void getCurrentWindow()?.hide().catch(ignore),
  minimize: () => void getCurrentWindow()?.minimize().catch(ignore),
  toggleMaximize: () => void getCurrentWindow()?.toggleMaximize().catch(ignore),
  startDragging: () => void getCurrentWindow()?.startDragging().catch(ignore),
  toggleFullscreen: async () => {
    const win = getCurrentWindow();
    if (!win) return;
    try {
      await win.setFullscreen(!(await win.isFullscreen()));
    } catch {
      // unchanged
    }
  },
};
