// Rules of the recording-tag manager.
import type { Tag } from "../../services/api/types";

/** A name equal to an existing tag when letter case is ignored. */
export const isDuplicateTag = (name: string, tags: readonly Pick<Tag, "tag">[]) => tags.some((t) => t.tag.toLowerCase() === name.trim().toLowerCase());

/** The whole list to send when adding: every tag as it is, then the new one without an id. */
export const tagsWithAdded = (tags: readonly Tag[], name: string) => [...tags.map(({ id, tag }) => ({ id, tag })), { id: null, tag: name.trim() }];

export const tagsWithout = (tags: readonly Tag[], id: string) => tags.filter((t) => t.id !== id).map(({ id: kept, tag }) => ({ id: kept, tag }));
