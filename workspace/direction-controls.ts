// The explicit direction controls of Unicode's bidirectional algorithm:
// embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069). Drawn
// where no markup can isolate a text (a canvas), a right-to-left override
// would show a stored title reversed, so such surfaces draw the text without
// them. Marks (U+200E, U+200F, U+061C) stay: they reorder nothing beyond
// their neighbours, and Persian texts use them.

const CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

/** `text` without direction controls, for drawing only: the stored text keeps them. */
export function withoutDirectionControls(text: string): string {
  return text.replace(CONTROLS, '');
}
