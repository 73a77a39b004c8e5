import { test } from 'node:test';
import assert from 'node:assert/strict';
import { texEscape, texDocument } from './latex.ts';

test('LaTeX text escaping', () => {
  const cases: Array<[string, string, string]> = [
    ['plain', 'Hello world', 'Hello world'],
    ['specials', '50% of $x & #1_a', '50\\% of \\$x \\& \\#1\\_a'],
    ['braces and backslash', '\\{x}', '\\textbackslash{}\\{x\\}'],
    ['tilde and caret', 'a~b^c', 'a\\textasciitilde{}b\\textasciicircum{}c'],
    ['white space runs', 'a \n\t b\u00a0c', 'a b c'],
    ['Persian stays', 'سلام، دنیا', 'سلام، دنیا'],
    ['a command typed as text stays text', '\\input{/etc/passwd}', '\\textbackslash{}input\\{/etc/passwd\\}'],
  ];
  for (const [name, s, want] of cases) assert.equal(texEscape(s), want, name);
});

test('LaTeX document: XePersian only for Persian drafts, the bibliography only with citations', () => {
  const en = texDocument('Body', { persian: false, style: 'APA', bibName: 'references', hasCitations: true });
  assert.match(en, /\\documentclass\[12pt\]\{article\}/);
  assert.doesNotMatch(en, /xepersian/);
  assert.match(en, /\\bibliographystyle\{apalike\}\n\\bibliography\{references\}\n\\end\{document\}\n$/);
  const fa = texDocument('Body', { persian: true, style: 'MLA', bibName: 'references', hasCitations: false });
  // XePersian comes after every other package.
  assert.ok(fa.indexOf('\\usepackage{xepersian}') > fa.lastIndexOf('\\usepackage{graphicx}'));
  assert.doesNotMatch(fa, /bibliography/);
});
