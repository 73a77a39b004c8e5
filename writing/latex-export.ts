// "Export LaTeX": a .zip holding the draft as a .tex file and the cited
// Papers as a .bib file, with the keys the BibTeX export makes. Each linked
// citation becomes \cite{…}; the reference list in the draft is left to
// BibTeX; headings, emphasis, lists and block quotes keep their form.

import JSZip from 'jszip';
import { readPapersByIds, downloadBlob, showToast, debugLog, type Paper } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { citedIds } from './cited.ts';
import { bibKeys, bibEntry, refFields } from './citation-styles.ts';
import { texEscape, texDocument } from './latex.ts';
import { firstStrongDir } from './in-text.ts';
import { writerStyle, CITE_CLASS } from './linked-cite.ts';
import { REF_LIST_ATTR } from './reference-list.ts';

const HEADINGS: Record<string, string> = {
  H1: 'section*',
  H2: 'section*',
  H3: 'subsection*',
  H4: 'subsubsection*',
  H5: 'paragraph*',
  H6: 'paragraph*',
};
const BLOCK = /^(P|DIV|H[1-6]|BLOCKQUOTE|UL|OL|LI|PRE|SECTION|TABLE|HR)$/;

interface TexContext {
  keys: Map<string, string>;
  persian: boolean;
}

function inline(n: Node, ctx: TexContext): string {
  if (n.nodeType === Node.TEXT_NODE) return texEscape((n as Text).data);
  if (n.nodeType !== Node.ELEMENT_NODE) return '';
  const el = n as HTMLElement;
  if (el.tagName === 'SPAN' && el.classList.contains(CITE_CLASS)) {
    const keys = Array.from(el.querySelectorAll<HTMLElement>('[data-paper-id]'), (w) =>
      ctx.keys.get(w.dataset.paperId ?? ''),
    ).filter((k): k is string => !!k);
    return keys.length ? `\\cite{${keys.join(',')}}` : texEscape(el.textContent ?? '');
  }
  if (el.tagName === 'BR') return '\\\\\n';
  const inner = Array.from(el.childNodes, (c) => inline(c, ctx)).join('');
  switch (el.tagName) {
    case 'B':
    case 'STRONG':
      return `\\textbf{${inner}}`;
    case 'I':
    case 'EM':
      return `\\emph{${inner}}`;
    case 'U':
      return `\\uline{${inner}}`;
    default:
      return inner;
  }
}

function isBlockEl(n: Node): n is HTMLElement {
  return n.nodeType === Node.ELEMENT_NODE && BLOCK.test((n as Element).tagName);
}

// A paragraph's text set in its direction: in a Persian document, left-to-right ones go in "latin".
function directed(text: string, el: HTMLElement | null, ctx: TexContext): string {
  if (!ctx.persian || !text.trim()) return text;
  return firstStrongDir(el?.textContent ?? '') === 'ltr' ? `\\begin{latin}\n${text}\n\\end{latin}` : text;
}

function blocks(parent: Node, ctx: TexContext): string[] {
  const out: string[] = [];
  let loose: Node[] = [];
  const flush = () => {
    const text = loose
      .map((c) => inline(c, ctx))
      .join('')
      .trim();
    if (text) {
      const holder = document.createElement('span');
      holder.textContent = loose.map((c) => c.textContent ?? '').join('');
      out.push(directed(text, holder, ctx));
    }
    loose = [];
  };
  for (const c of Array.from(parent.childNodes)) {
    if (!isBlockEl(c)) {
      loose.push(c);
      continue;
    }
    flush();
    if (c.tagName === 'SECTION' && c.hasAttribute(REF_LIST_ATTR)) continue;
    const heading = HEADINGS[c.tagName];
    if (heading) {
      const text = Array.from(c.childNodes, (x) => inline(x, ctx))
        .join('')
        .trim();
      if (text) out.push(directed(`\\${heading}{${text}}`, c, ctx));
    } else if (c.tagName === 'UL' || c.tagName === 'OL') {
      const env = c.tagName === 'UL' ? 'itemize' : 'enumerate';
      const items = Array.from(c.children, (li) => `  \\item ${blocks(li, ctx).join('\n\n')}`);
      if (items.length) out.push(directed(`\\begin{${env}}\n${items.join('\n')}\n\\end{${env}}`, c, ctx));
    } else if (c.tagName === 'BLOCKQUOTE') {
      const inner = blocks(c, ctx).join('\n\n');
      if (inner) out.push(`\\begin{quote}\n${inner}\n\\end{quote}`);
    } else if (c.tagName === 'HR') {
      out.push('\\noindent\\rule{\\linewidth}{0.4pt}');
    } else if (c.tagName === 'DIV' || c.tagName === 'SECTION') {
      out.push(...blocks(c, ctx));
    } else {
      const text = Array.from(c.childNodes, (x) => inline(x, ctx))
        .join('')
        .trim();
      if (text) {
        const align = c.style.textAlign;
        const body = align === 'center' ? `\\begin{center}\n${text}\n\\end{center}` : text;
        out.push(directed(body, c, ctx));
      }
    }
  }
  flush();
  return out;
}

/** The .tex and .bib texts of the draft, with the cited Papers' keys. */
export async function latexFiles(editor: HTMLElement): Promise<{ tex: string; bib: string }> {
  const ids = citedIds(editor).filter(
    (id) => !editor.querySelector(`section[${REF_LIST_ATTR}] [data-paper-id="${CSS.escape(id)}"]`),
  );
  const byId = new Map((await readPapersByIds(ids)).map((p) => [p.id, p]));
  const papers = ids.map((id) => byId.get(id)).filter((p): p is Paper => !!p);
  const keyList = bibKeys(papers.map((p) => p.id));
  const keys = new Map(papers.map((p, i) => [p.id, keyList[i]]));
  const persian = Array.from(editor.querySelectorAll<HTMLElement>('p,h1,h2,h3,h4,h5,h6,li,div,blockquote')).some(
    (el) => firstStrongDir(el.textContent ?? '') === 'rtl',
  );
  const body = blocks(editor, { keys, persian }).join('\n\n');
  const tex = texDocument(body, { persian, style: writerStyle(), bibName: 'references', hasCitations: papers.length > 0 });
  const bib = papers.map((p, i) => bibEntry(refFields(p), keyList[i])).join('\n\n');
  return { tex, bib: bib ? `${bib}\n` : '' };
}

/** "Export LaTeX": "Lumeo_Doc.zip" with paper.tex and references.bib; the notice names the file written. */
export async function exportLatex(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  try {
    const { tex, bib } = await latexFiles(editor);
    const zip = new JSZip();
    zip.file('paper.tex', tex);
    zip.file('references.bib', bib);
    const blob = await zip.generateAsync({ type: 'blob', mimeType: 'application/zip', compression: 'DEFLATE' });
    const outcome = await downloadBlob(blob, 'Lumeo_Doc.zip');
    if (outcome.ok) showToast(`LaTeX exported to ${outcome.file}`);
    else {
      showToast(`Export failed: ${outcome.error}`);
      debugLog(`LaTeX export failed: ${outcome.error}`, 'err');
    }
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Export failed: ${msg}`);
    debugLog(`LaTeX export failed: ${msg}`, 'err');
  }
}
