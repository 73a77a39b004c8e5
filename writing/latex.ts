// The LaTeX form of a draft: pure text rules (escaping, the preamble, the
// document around the body). The view walks the draft and hands in the body.
//
// A draft with Persian paragraphs is set with XePersian: its paragraphs are
// right-to-left by default and each left-to-right paragraph is put in a
// "latin" environment; any other draft is a plain article for XeLaTeX.

const TEX_ESCAPES: Record<string, string> = {
  '\\': '\\textbackslash{}',
  '{': '\\{',
  '}': '\\}',
  $: '\\$',
  '&': '\\&',
  '#': '\\#',
  '^': '\\textasciicircum{}',
  _: '\\_',
  '%': '\\%',
  '~': '\\textasciitilde{}',
};

/** `s` as LaTeX text: every character that means something to TeX escaped, white space runs as one space. */
export function texEscape(s: string): string {
  return s.replace(/[\\{}$&#^_%~]/g, (c) => TEX_ESCAPES[c]).replace(/[\s\u00a0]+/g, ' ');
}

/** BibTeX styles for the writer's styles (author–year forms where the style is author–year). */
export function bibStyleFor(style: string): string {
  return style === 'MLA' ? 'plain' : 'apalike';
}

/** The whole `.tex` file around `body`. */
export function texDocument(
  body: string,
  opts: { persian: boolean; style: string; bibName: string; hasCitations: boolean },
): string {
  const pre = [
    '% Written by Lumeo Dravo. Compile with: xelatex, bibtex, xelatex, xelatex.',
    '\\documentclass[12pt]{article}',
    '\\usepackage{fontspec}',
    '\\usepackage[normalem]{ulem}',
    '\\usepackage{graphicx}',
  ];
  // XePersian is loaded last, as it asks; it needs a Persian font, Vazirmatn when the system has it.
  if (opts.persian)
    pre.push(
      '\\usepackage{xepersian}',
      '\\IfFontExistsTF{Vazirmatn}{\\settextfont{Vazirmatn}}{}',
      '\\setlatintextfont{Latin Modern Roman}',
    );
  const end = opts.hasCitations ? [`\\bibliographystyle{${bibStyleFor(opts.style)}}`, `\\bibliography{${opts.bibName}}`] : [];
  return [...pre, '', '\\begin{document}', '', body.trim(), '', ...end, '\\end{document}', ''].join('\n');
}
