/** Redraws the library list from the store. */
export async function renderLibrary(): Promise<void> {}
/** Draws the review board. */
export async function renderKanban(): Promise<void> {}
/** Draws the library analytics. */
export async function renderAnalytics(): Promise<void> {}
