import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  sectionId,
  addPaperToSection,
  removePaperFromSection,
  initialSkeleton,
  sectionLabel,
  findSectionIndex,
  type SkeletonPaper,
} from './skeleton-model.ts';

test('section id from a title', () => {
  const cases: Array<[string, string, string]> = [
    ['one space', 'Literature Review', 'Literature-Review'],
    ['runs of spaces', 'Literature   Review', 'Literature-Review'],
    ['tab and line feed', 'A\t\tB\nC', 'A-B-C'],
    ['no-break space', 'A\u00a0B', 'A-B'],
    ['ideographic and thin spaces', 'A\u3000B\u2009C\u202fD', 'A-B-C-D'],
    ['leading and trailing', '  Intro ', '-Intro-'],
    ['all spaces', '   ', '-'],
    ['punctuation kept', '1. Intro (draft): "x"', '1.-Intro-(draft):-"x"'],
    ['zero-width no-break space is no space', 'A\ufeffB', 'A\ufeffB'],
    ['Persian', 'مرور  ادبیات', 'مرور-ادبیات'],
    ['empty', '', ''],
  ];
  for (const [name, title, want] of cases) assert.equal(sectionId(title), want, name);
});

test('titles with different runs of spaces find the same heading', () => {
  const ids = ['Introduction', 'Literature-Review', 'Literature-Review'];
  assert.equal(findSectionIndex(ids, 'Literature Review'), 1);
  assert.equal(findSectionIndex(ids, 'Literature \u00a0  Review'), 1);
  assert.equal(findSectionIndex(ids, 'Methodology'), -1);
});

const paper = (id: string, title: string): SkeletonPaper => ({ id, title, author: 'A', year: '1', notes: '', abstract: '' });

test('adding, repeating and removing Papers', () => {
  const [intro, lit] = initialSkeleton();
  const p = paper('S2-a', 'A Title That Is Longer Than Thirty Characters');
  assert.deepEqual(addPaperToSection(intro, p), {
    added: true,
    notice: 'A Title That Is Longer Than Th... added to Introduction',
  });
  assert.deepEqual(addPaperToSection(intro, { ...p }), {
    added: false,
    notice: 'A Title That Is Longer Than Th... is already in this section.',
  });
  assert.equal(sectionLabel(intro), 'Introduction (1)');
  assert.equal(addPaperToSection(lit, p).added, true);
  assert.equal(addPaperToSection(lit, paper('S2-b', 'Short')).notice, 'Short... added to Literature Review');
  assert.equal(addPaperToSection(lit, paper('S2-c', '😀'.repeat(31))).notice, `${'😀'.repeat(30)}... added to Literature Review`);
  assert.equal(removePaperFromSection(lit, 'S2-a'), true);
  assert.equal(removePaperFromSection(lit, 'S2-a'), false);
  assert.deepEqual(
    lit.papers.map((x) => x.id),
    ['S2-b', 'S2-c'],
  );
  assert.equal(sectionLabel(intro), 'Introduction (1)');
});
