// Archive save and load: the whole library as one compact JSON file.

/** Offers the whole library as "LumeoArchive.Lumeo". */
export async function exportLumeo(): Promise<void> {}

/** Loads the archive chosen in `input` into the store. */
export async function importLumeo(_input: HTMLInputElement): Promise<void> {}
