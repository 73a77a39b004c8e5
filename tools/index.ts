// Calendar tools: the date converter.

import { wireRodedad } from './rodedad-view.ts';

export { toJalali, toGregorian } from './rodedad-view.ts';

/** Wires this subsystem's view. */
export function wireTools(): void {
  wireRodedad();
}
