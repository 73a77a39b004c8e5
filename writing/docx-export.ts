// "Export .DOCX": the draft as an Office Open XML document, written by the
// docx library (loaded when first used). Headings, bold/italic/underline,
// lists, alignment and block quotes keep their form; each paragraph keeps the
// direction its first strong letter gives it, right-to-left ones set with a
// Persian-capable font; the reference list goes in as it stands.

import type { IRunOptions, IParagraphOptions, Paragraph as DocxParagraph } from 'docx';
import { downloadBlob, showToast, debugLog } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { firstStrongDir } from './in-text.ts';

type Docx = typeof import('docx');

const LATIN_FONT = 'Times New Roman';
const PERSIAN_FONT = 'Vazirmatn';
const BLOCK = /^(P|DIV|H[1-6]|BLOCKQUOTE|UL|OL|LI|PRE|SECTION|TABLE|HR)$/;

interface Marks {
  bold?: boolean;
  italics?: boolean;
  underline?: boolean;
}

function runs(d: Docx, n: Node, marks: Marks, rtl: boolean, out: Array<InstanceType<Docx['TextRun']>>): void {
  if (n.nodeType === Node.TEXT_NODE) {
    const text = (n as Text).data.replace(/[\s\u00a0]+/g, ' ');
    if (!text) return;
    const opts: IRunOptions = {
      text,
      bold: marks.bold,
      italics: marks.italics,
      underline: marks.underline ? {} : undefined,
      rightToLeft: rtl,
      font: { ascii: LATIN_FONT, hAnsi: LATIN_FONT, cs: PERSIAN_FONT },
      boldComplexScript: marks.bold,
      italicsComplexScript: marks.italics,
    };
    out.push(new d.TextRun(opts));
    return;
  }
  if (n.nodeType !== Node.ELEMENT_NODE) return;
  const el = n as HTMLElement;
  if (el.tagName === 'BR') {
    out.push(new d.TextRun({ text: '', break: 1 }));
    return;
  }
  const m: Marks = { ...marks };
  if (el.tagName === 'B' || el.tagName === 'STRONG' || /bold|[6-9]00/.test(el.style.fontWeight)) m.bold = true;
  if (el.tagName === 'I' || el.tagName === 'EM' || el.style.fontStyle === 'italic') m.italics = true;
  if (el.tagName === 'U' || el.style.textDecoration.includes('underline')) m.underline = true;
  for (const c of Array.from(el.childNodes)) runs(d, c, m, rtl, out);
}

function alignment(d: Docx, el: HTMLElement | null, rtl: boolean): IParagraphOptions['alignment'] {
  const a = el?.style.textAlign || el?.getAttribute('align') || '';
  if (a === 'center') return d.AlignmentType.CENTER;
  if (a === 'right') return rtl ? d.AlignmentType.START : d.AlignmentType.END;
  if (a === 'left') return rtl ? d.AlignmentType.END : d.AlignmentType.START;
  if (a === 'justify') return d.AlignmentType.BOTH;
  return undefined;
}

const HEADING: Record<string, keyof Docx['HeadingLevel']> = {
  H1: 'HEADING_1',
  H2: 'HEADING_2',
  H3: 'HEADING_3',
  H4: 'HEADING_4',
  H5: 'HEADING_5',
  H6: 'HEADING_6',
};

interface Place {
  quote: boolean;
  list?: { ordered: boolean; level: number };
}

function paragraph(d: Docx, nodes: Node[], el: HTMLElement | null, place: Place): DocxParagraph | null {
  const text = nodes.map((n) => n.textContent ?? '').join('');
  if (!text.trim() && !nodes.some((n) => n.nodeType === Node.ELEMENT_NODE && (n as Element).querySelector?.('img'))) return null;
  const rtl = firstStrongDir(text) === 'rtl';
  const out: Array<InstanceType<Docx['TextRun']>> = [];
  for (const n of nodes) runs(d, n, {}, rtl, out);
  const heading = el ? HEADING[el.tagName] : undefined;
  const opts: IParagraphOptions = {
    children: out,
    bidirectional: rtl,
    alignment: alignment(d, el, rtl),
    heading: heading ? d.HeadingLevel[heading] : undefined,
    indent: place.quote ? { start: 720, end: 720 } : undefined,
    style: place.quote ? 'Quote' : undefined,
    numbering: place.list
      ? { reference: place.list.ordered ? 'numbers' : 'bullets', level: Math.min(place.list.level, 2) }
      : undefined,
  };
  return new d.Paragraph(opts);
}

function blocks(d: Docx, parent: Node, place: Place, out: DocxParagraph[]): void {
  let loose: Node[] = [];
  const flush = () => {
    const p = paragraph(d, loose, parent instanceof HTMLElement && parent.tagName !== 'DIV' ? parent : null, place);
    if (p) out.push(p);
    loose = [];
  };
  for (const c of Array.from(parent.childNodes)) {
    if (!(c.nodeType === Node.ELEMENT_NODE && BLOCK.test((c as Element).tagName))) {
      loose.push(c);
      continue;
    }
    flush();
    const el = c as HTMLElement;
    if (el.tagName === 'UL' || el.tagName === 'OL') {
      const level = place.list ? place.list.level + 1 : 0;
      for (const li of Array.from(el.children)) blocks(d, li, { ...place, list: { ordered: el.tagName === 'OL', level } }, out);
    } else if (el.tagName === 'BLOCKQUOTE') {
      blocks(d, el, { ...place, quote: true }, out);
    } else if (el.tagName === 'DIV' || el.tagName === 'SECTION' || el.tagName === 'LI') {
      blocks(d, el, place, out);
    } else if (el.tagName === 'HR') {
      out.push(
        new d.Paragraph({
          children: [],
          border: { bottom: { style: d.BorderStyle.SINGLE, size: 6, color: '999999', space: 1 } },
        }),
      );
    } else {
      const p = paragraph(d, Array.from(el.childNodes), el, place);
      if (p) out.push(p);
    }
  }
  flush();
}

/** The draft as a .docx file. */
export async function docxBlob(editor: HTMLElement): Promise<Blob> {
  const d = await import('docx');
  const children: DocxParagraph[] = [];
  blocks(d, editor, { quote: false }, children);
  const level = (n: number, format: 'bullet' | 'decimal') => ({
    level: n,
    format: format === 'bullet' ? d.LevelFormat.BULLET : d.LevelFormat.DECIMAL,
    text: format === 'bullet' ? '•' : `%${n + 1}.`,
    alignment: d.AlignmentType.START,
    style: { paragraph: { indent: { start: 720 * (n + 1), hanging: 360 } } },
  });
  const doc = new d.Document({
    creator: 'Lumeo Dravo',
    styles: { default: { document: { run: { font: { ascii: LATIN_FONT, hAnsi: LATIN_FONT, cs: PERSIAN_FONT }, size: 24 } } } },
    numbering: {
      config: [
        { reference: 'bullets', levels: [0, 1, 2].map((n) => level(n, 'bullet')) },
        { reference: 'numbers', levels: [0, 1, 2].map((n) => level(n, 'decimal')) },
      ],
    },
    sections: [{ children }],
  });
  return d.Packer.toBlob(doc);
}

/** "Export .DOCX": "Lumeo_Doc.docx"; the notice names the file written. */
export async function exportDocx(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  try {
    const blob = await docxBlob(editor);
    const outcome = await downloadBlob(
      new Blob([blob], { type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' }),
      'Lumeo_Doc.docx',
    );
    if (outcome.ok) showToast(`Draft exported to ${outcome.file}`);
    else {
      showToast(`Export failed: ${outcome.error}`);
      debugLog(`DOCX export failed: ${outcome.error}`, 'err');
    }
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Export failed: ${msg}`);
    debugLog(`DOCX export failed: ${msg}`, 'err');
  }
}
