// TeX that the BibTeX parser does not read, turned into Unicode before it
// parses an entry: letters it lacks (\aa, \AA), symbols of text and of math
// mode (so "$D\rightarrow4$" reads "D→4"), XePersian's direction wrappers
// \lr{…} and \rl{…} (their text kept, the wrapper dropped) and \href{url}{text}
// (the text kept; the address handed back, so the record keeps it). Commands
// the parser knows are left to it.

// Text-mode commands without an argument; a following "{}" or one space ends them.
const LETTERS: Record<string, string> = {
  aa: 'å',
  AA: 'Å',
  S: '§',
  P: '¶',
  dots: '…',
  ldots: '…',
  cdots: '⋯',
  pounds: '£',
  euro: '€',
  textellipsis: '…',
  LaTeX: 'LaTeX',
  TeX: 'TeX',
  XeTeX: 'XeTeX',
  XePersian: 'XePersian',
  BibTeX: 'BibTeX',
};

// Math-mode symbols; the spaces around them stay as they were written.
const SYMBOLS: Record<string, string> = {
  rightarrow: '→',
  to: '→',
  leftarrow: '←',
  gets: '←',
  leftrightarrow: '↔',
  Rightarrow: '⇒',
  Leftarrow: '⇐',
  Leftrightarrow: '⇔',
  longrightarrow: '⟶',
  mapsto: '↦',
  uparrow: '↑',
  downarrow: '↓',
  leq: '≤',
  le: '≤',
  geq: '≥',
  ge: '≥',
  neq: '≠',
  ne: '≠',
  approx: '≈',
  sim: '∼',
  simeq: '≃',
  equiv: '≡',
  times: '×',
  div: '÷',
  pm: '±',
  mp: '∓',
  cdot: '·',
  circ: '∘',
  infty: '∞',
  partial: '∂',
  nabla: '∇',
  sum: '∑',
  prod: '∏',
  int: '∫',
  in: '∈',
  notin: '∉',
  subset: '⊂',
  subseteq: '⊆',
  supset: '⊃',
  cup: '∪',
  cap: '∩',
  emptyset: '∅',
  forall: '∀',
  exists: '∃',
  neg: '¬',
  wedge: '∧',
  vee: '∨',
  oplus: '⊕',
  otimes: '⊗',
  prime: '′',
  ell: 'ℓ',
  hbar: 'ℏ',
  degree: '°',
  langle: '⟨',
  rangle: '⟩',
  ast: '∗',
  star: '⋆',
  vert: '|',
  mid: '∣',
  parallel: '∥',
  perp: '⊥',
  propto: '∝',
  ll: '≪',
  gg: '≫',
  varepsilon: 'ε',
  vartheta: 'ϑ',
  varphi: 'φ',
};

const BLACKBOARD: Record<string, string> = { R: 'ℝ', N: 'ℕ', Z: 'ℤ', Q: 'ℚ', C: 'ℂ', P: 'ℙ', E: '𝔼', F: '𝔽' };

const LETTER_COMMAND = new RegExp(`\\\\(${Object.keys(LETTERS).join('|')})(?![A-Za-z])(?:\\{\\}| )?`, 'g');
const SYMBOL_COMMAND = new RegExp(`\\\\(${Object.keys(SYMBOLS).join('|')})(?![A-Za-z])(?:\\{\\})?`, 'g');
// Direction wrappers and a language wrapper: only their text is kept.
const WRAPPER = /\\(?:lr|rl|LR|RL|textLR|textRL|latin|persian|textfarsi|textpersian|foreignlanguage\s*\{[^{}]*\})\s*\{/g;
const HREF = /\\href\s*\{([^{}]*)\}\s*\{/g;
const MATHBB = /\\mathbb\s*\{?\s*([A-Z])\s*\}?/g;

export interface TexReading {
  text: string;
  /** The addresses of \href links, whose text alone stays in the field. */
  urls: string[];
}

/** An entry's text with the TeX the parser would not read turned into Unicode. */
export function readTex(text: string): TexReading {
  const urls: string[] = [];
  if (!text.includes('\\')) return { text, urls };
  const out = text
    .replace(HREF, (_, url: string) => {
      urls.push(url.trim());
      return '{';
    })
    .replace(WRAPPER, '{')
    .replace(MATHBB, (m, letter: string) => BLACKBOARD[letter] ?? m)
    .replace(LETTER_COMMAND, (_, name: string) => LETTERS[name])
    .replace(SYMBOL_COMMAND, (_, name: string) => SYMBOLS[name]);
  return { text: out, urls };
}
