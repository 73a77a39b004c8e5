// Folds the Arabic letter forms and digits a Persian keyboard may or may not
// produce, so a search typed either way finds the same text. One code unit
// maps to one code unit, so positions in a folded text match the original.
// Fields that read a number take only the digits' folding (latinDigits).

const FOLD = new Map<number, string>([
  [0x064a, '\u06cc'], // Arabic yeh → Persian yeh
  [0x0649, '\u06cc'], // alef maksura → Persian yeh
  [0x0643, '\u06a9'], // Arabic kaf → Persian keheh
]);
for (let d = 0; d < 10; d++) {
  FOLD.set(0x06f0 + d, String(d)); // Persian digits
  FOLD.set(0x0660 + d, String(d)); // Arabic-Indic digits
}

function needsFold(s: string): boolean {
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0x0643 && c <= 0x06f9 && FOLD.has(c)) return true;
  }
  return false;
}

/** `s` with Arabic yeh/kaf in their Persian forms and Persian/Arabic digits as ASCII digits. */
export function foldText(s: string): string {
  if (!needsFold(s)) return s;
  let out = '';
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    out += FOLD.get(c) ?? s[i];
  }
  return out;
}

/** `s` with Persian (۰-۹) and Arabic-Indic (٠-٩) digits as ASCII digits, everything else kept. */
export function latinDigits(s: string): string {
  return s.replace(/[\u06f0-\u06f9\u0660-\u0669]/g, (d) => FOLD.get(d.charCodeAt(0))!);
}
