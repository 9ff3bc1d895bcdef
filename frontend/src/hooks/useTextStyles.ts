// The style list: built-ins first, then the user's own by name.
import { useMemo } from "react";
import { buildTextStyleList, type TextStyle, type TextStyleRecord } from "../services/settings/textStyles";
import { useCustomTextStyles } from "./useCustomTextStyles";

export function useTextStyles(): { customStyles: TextStyleRecord[]; styles: TextStyle[] } {
  const { customStyles } = useCustomTextStyles();
  const styles = useMemo(() => buildTextStyleList(customStyles), [customStyles]);
  return { customStyles, styles };
}
