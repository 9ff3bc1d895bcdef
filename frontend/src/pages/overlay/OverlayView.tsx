// The overlay window covers the screen, transparent and click-through: nothing here may be
// visible, so the feature's name is given to assistive technology only.
import { VisuallyHidden } from "@mantine/core";

export default function OverlayView() {
  return (
    <VisuallyHidden>
      <h1>Voice typing overlay</h1>
    </VisuallyHidden>
  );
}
