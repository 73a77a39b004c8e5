import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cssBlocks, namesIn, pruneCss } from './css-prune.mjs';

const sources = [
  '<div class="btn btn-primary d-none">',
  'box.className = `alert alert-${kind}`;',
  "el.classList.add('show');",
  "const cls = 'text-' + tone;",
];
const names = namesIn(sources);

test('a rule stays when a source may build an element it matches', () => {
  const cases: Array<[string, string]> = [
    // [css, kept]
    ['.btn{a:1}.card{b:2}', '.btn{a:1}'],
    ['.btn.show{a:1}.btn.active{b:2}', '.btn.show{a:1}'],
    ['.card,.btn-primary{a:1}', '.btn-primary{a:1}'],
    ['.alert-danger{a:1}.alert-anything{b:2}', '.alert-danger{a:1}.alert-anything{b:2}'],
    ['.text-muted{a:1}.textual{b:2}', '.text-muted{a:1}'],
    ['.btn:not(.card){a:1}', '.btn:not(.card){a:1}'],
    ['.card :is(.x,.btn){a:1}', '.card :is(.x,.btn){a:1}'],
    [':root{--x:1}[data-bs-theme=dark]{--y:2}body{c:3}', ':root{--x:1}[data-bs-theme=dark]{--y:2}body{c:3}'],
    ['.btn-check+.btn{a:1}', ''],
    ['@media (min-width:576px){.card{a:1}.d-none{b:2}}', '@media (min-width:576px){.d-none{b:2}}'],
    ['@media (min-width:576px){.card{a:1}}', ''],
    ['@keyframes spin{to{transform:rotate(1turn)}}', '@keyframes spin{to{transform:rotate(1turn)}}'],
    ['@charset "UTF-8";.card{a:1}', '@charset "UTF-8";'],
    ['.btn{background:url("data:x,{}}")}.card{a:1}', '.btn{background:url("data:x,{}}")}'],
    ['/* c */.card{a:1}.btn{b:2}', '.btn{b:2}'],
  ];
  for (const [css, kept] of cases) assert.equal(pruneCss(css, names), kept, css);
});

test('the blocks of a stylesheet are read past strings and comments', () => {
  const blocks = cssBlocks('@import "a{b}.css";/* x{ */ .a{content:"}"} @media print{.b{c:d}}');
  assert.deepEqual(blocks, [
    { prelude: '@import "a{b}.css"', body: null },
    { prelude: '.a', body: 'content:"}"' },
    { prelude: '@media print', body: '.b{c:d}' },
  ]);
});
