// The PRISMA 2020 flow diagram as a stand-alone SVG document: the standard
// boxes and arrows, the three phases down the left. Pure; every text is
// escaped, so labels from files and reasons stay text. Each count carries a
// `data-count` key naming the Papers behind it, for the view to make it
// clickable; the exported file keeps the keys (they are inert).

import { countText, type FlowCount, type FlowItem, type PrismaFlow } from './prisma-flow.ts';

interface Line {
  text: string;
  key?: string;
  bold?: boolean;
  indent?: boolean;
}

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
  lines: Line[];
}

/** What a clicked count shows: its caption and the Papers behind it. */
export interface CountTarget extends FlowCount {
  caption: string;
}

const WIDTH = 940;
const PHASE_W = 34;
const MAIN_X = 60;
const MAIN_W = 400;
const SIDE_X = 520;
const SIDE_W = 400;
const LINE_H = 18;
const PAD = 10;
const INDENT = 14;
const GAP = 34;
const MAX_CHARS = 44;
const PHASE_MIN_H = 80;

function esc(s: string): string {
  return s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function cut(s: string, max = MAX_CHARS): string {
  const chars = Array.from(s);
  return chars.length > max ? `${chars.slice(0, max - 1).join('')}…` : s;
}

function boxHeight(lines: Line[]): number {
  return lines.length * LINE_H + 2 * PAD;
}

function drawBox(b: Box): string {
  const parts = [`<rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}" rx="4" class="box"/>`];
  b.lines.forEach((l, i) => {
    const y = b.y + PAD + (i + 1) * LINE_H - 5;
    const attrs = l.key ? ` data-count="${esc(l.key)}" class="count"` : l.bold ? ' class="head"' : '';
    parts.push(`<text x="${b.x + PAD + (l.indent ? INDENT : 0)}" y="${y}"${attrs}>${esc(l.text)}</text>`);
  });
  return parts.join('');
}

function arrowDown(x: number, y1: number, y2: number): string {
  return `<line x1="${x}" y1="${y1}" x2="${x}" y2="${y2 - 2}" class="arrow" marker-end="url(#head)"/>`;
}

function arrowRight(x1: number, x2: number, y: number): string {
  return `<line x1="${x1}" y1="${y}" x2="${x2 - 2}" y2="${y}" class="arrow" marker-end="url(#head)"/>`;
}

/** The diagram of `flow` and, by `data-count` key, what each count stands for. */
export function prismaSvg(flow: PrismaFlow): { svg: string; targets: Map<string, CountTarget> } {
  const targets = new Map<string, CountTarget>();
  const countLine = (key: string, caption: string, c: FlowCount, indent = false): Line => {
    targets.set(key, { caption, n: c.n, ids: c.ids });
    return { text: `${cut(caption)} (${countText(c)})`, key, indent };
  };
  const itemLines = (prefix: string, items: FlowItem[]): Line[] =>
    items.map((it, i) => countLine(`${prefix}:${i}`, it.label, it, true));

  const identLines: Line[] = [
    { text: 'Records identified from:', bold: true },
    ...itemLines('identified', flow.identified),
    countLine('identifiedTotal', 'Total records', flow.identifiedTotal),
  ];
  const removedLines: Line[] = [
    { text: 'Records removed before screening:', bold: true },
    countLine('duplicates', 'Duplicate records removed', flow.duplicates, true),
    countLine('removedOther', 'Records removed for other reasons', flow.removedOther, true),
  ];
  const screenedLines: Line[] = [countLine('screened', 'Records screened', flow.screened)];
  const excludedLines: Line[] = [
    countLine('excludedScreening', 'Records excluded', flow.excludedScreening),
    ...itemLines('excludedScreeningReason', flow.excludedScreeningByReason),
  ];
  const soughtLines: Line[] = [countLine('sought', 'Reports sought for retrieval', flow.sought)];
  const notRetrievedLines: Line[] = [countLine('notRetrieved', 'Reports not retrieved', flow.notRetrieved)];
  const assessedLines: Line[] = [countLine('assessed', 'Reports assessed for eligibility', flow.assessed)];
  const reportsExcludedLines: Line[] = [
    countLine('reportsExcluded', 'Reports excluded', flow.reportsExcluded),
    ...itemLines('reportsExcludedReason', flow.reportsExcludedByReason),
  ];
  const includedLines: Line[] = [countLine('included', 'Studies included in review', flow.included)];

  const rows: Array<[Line[], Line[] | null]> = [
    [identLines, removedLines],
    [screenedLines, excludedLines],
    [soughtLines, notRetrievedLines],
    [assessedLines, reportsExcludedLines],
    [includedLines, null],
  ];
  const boxes: string[] = [];
  const arrows: string[] = [];
  const rowTops: number[] = [];
  const rowBottoms: number[] = [];
  let y = 56;
  let prevBottom = 0;
  rows.forEach(([main, side], i) => {
    const h = Math.max(boxHeight(main), side ? boxHeight(side) : 0);
    const mainBox: Box = { x: MAIN_X, y, w: MAIN_W, h, lines: main };
    boxes.push(drawBox(mainBox));
    if (side) {
      boxes.push(drawBox({ x: SIDE_X, y, w: SIDE_W, h, lines: side }));
      arrows.push(arrowRight(MAIN_X + MAIN_W, SIDE_X, y + h / 2));
    }
    if (i > 0) arrows.push(arrowDown(MAIN_X + MAIN_W / 2, prevBottom, y));
    rowTops.push(y);
    rowBottoms.push(y + h);
    prevBottom = y + h;
    y += h + GAP;
  });

  const notes: Line[] = [
    countLine('notScreened', 'Not yet screened (To Read)', flow.notScreened),
    countLine('stillAssessing', 'Still being assessed (Reading)', flow.stillAssessing),
    countLine('otherStatus', 'In the library with another status', flow.otherStatus),
  ];
  // A phase bar is never shorter than its rotated label.
  const includedBottom = Math.max(rowBottoms[4], rowTops[4] + PHASE_MIN_H);
  const notesTop = Math.max(y - GAP, includedBottom) + 20;
  const noteText = notes
    .map(
      (l, i) =>
        `<text x="${MAIN_X}" y="${notesTop + (i + 1) * LINE_H}" data-count="${esc(l.key!)}" class="count note">${esc(l.text)}</text>`,
    )
    .join('');
  const height = notesTop + notes.length * LINE_H + 16;

  const phase = (label: string, top: number, bottom: number) => {
    const mid = (top + bottom) / 2;
    return (
      `<rect x="8" y="${top}" width="${PHASE_W - 8}" height="${bottom - top}" rx="4" class="phase"/>` +
      `<text x="${8 + (PHASE_W - 8) / 2}" y="${mid}" transform="rotate(-90 ${8 + (PHASE_W - 8) / 2} ${mid})" class="phase-label">${label}</text>`
    );
  };
  const phases = [
    phase('Identification', rowTops[0], rowBottoms[0]),
    phase('Screening', rowTops[1], rowBottoms[3]),
    phase('Included', rowTops[4], includedBottom),
  ].join('');

  const style =
    '.box{fill:#fff;stroke:#333;stroke-width:1.2}' +
    '.phase{fill:#cfe2f3;stroke:#6f8fb0}' +
    '.phase-label{font:bold 13px sans-serif;fill:#1f3b57;text-anchor:middle;dominant-baseline:middle}' +
    'text{font:13px sans-serif;fill:#111}' +
    '.head{font-weight:bold}' +
    '.title{font:bold 16px sans-serif}' +
    '.note{fill:#444}' +
    '.arrow{stroke:#333;stroke-width:1.4}';
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH}" height="${height}" viewBox="0 0 ${WIDTH} ${height}">` +
    `<title>PRISMA 2020 flow diagram</title>` +
    `<defs><style>${style}</style><marker id="head" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto"><path d="M0,0L10,5L0,10z" fill="#333"/></marker></defs>` +
    `<rect width="${WIDTH}" height="${height}" fill="#fff"/>` +
    `<text x="${MAIN_X}" y="30" class="title">PRISMA 2020 flow diagram</text>` +
    phases +
    boxes.join('') +
    arrows.join('') +
    noteText +
    `</svg>`;
  return { svg, targets };
}
