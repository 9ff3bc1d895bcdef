// The drawn rows of a kept transcript, placed where they stand in the whole list.
import type { Virtualizer } from "@tanstack/react-virtual";
import type { ReactNode } from "react";

interface Props {
  virtualizer: Virtualizer<HTMLElement, Element>;
  row: (index: number) => ReactNode;
}

export function StoredRowList({ virtualizer, row }: Props) {
  const margin = virtualizer.options.scrollMargin;
  return (
    <div style={{ height: virtualizer.getTotalSize(), position: "relative", width: "100%" }}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={virtualizer.measureElement}
          style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${item.start - margin}px)` }}
        >
          {row(item.index)}
        </div>
      ))}
    </div>
  );
}
