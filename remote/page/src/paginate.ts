// Splits button pages into view pages that fit the device's own height, so no view page needs
// vertical scrolling on a phone while a tablet shows the same page in one piece.
import type { Surface, SurfaceElement, SurfacePage, ViewPage } from './types';

export interface MeasuredElement {
  top: number;
  bottom: number;
}

interface Row {
  top: number;
  bottom: number;
  items: number[];
}

// A caption or a break alone carries nothing to press or read.
export function isContent(el: SurfaceElement): boolean {
  return el.type !== 'break' && el.type !== 'caption';
}

// Elements in display order grouped by their top edge; a row spans to its lowest bottom.
// Sub-pixel layout puts cells of one row a fraction apart, hence the 1 px slack.
export function groupRows(rects: MeasuredElement[]): Row[] {
  const rows: Row[] = [];
  rects.forEach((r, i) => {
    const cur = rows[rows.length - 1];
    if (!cur || r.top > cur.top + 1) {
      rows.push({ top: r.top, bottom: r.bottom, items: [i] });
    } else {
      cur.items.push(i);
      cur.bottom = Math.max(cur.bottom, r.bottom);
    }
  });
  return rows;
}

// Element indices per chunk. A chunk closes before a row that would end beyond the available
// height, once it holds content; a trailing row of captions/breaks moves on with the next chunk
// (a heading at the foot of a page would name buttons the operator cannot see).
export function chunkElements(
  elements: SurfaceElement[],
  rects: MeasuredElement[],
  availHeight: number,
): number[][] {
  const rows = groupRows(rects);
  const rowHasContent = (row: Row) => row.items.some((i) => isContent(elements[i]!));
  const chunks: Row[][] = [];
  let cur: Row[] = [];
  const close = () => {
    if (cur.some(rowHasContent)) chunks.push(cur);
  };
  for (const row of rows) {
    const first = cur[0];
    if (first && row.bottom - first.top > availHeight && cur.some(rowHasContent)) {
      const last = cur[cur.length - 1]!;
      let carried: Row[] = [];
      if (!rowHasContent(last)) {
        cur.pop();
        carried = [last];
      }
      close();
      cur = carried;
    }
    cur.push(row);
  }
  close();
  return chunks.map((c) => c.flatMap((r) => r.items));
}

export type Measure = (page: SurfacePage, elements: SurfaceElement[]) => MeasuredElement[];

export function paginate(
  surface: Surface | null,
  availHeight: number,
  measure: Measure,
): ViewPage[] {
  const out: ViewPage[] = [];
  for (const page of surface?.pages ?? []) {
    const name = page.name ?? '';
    const size = page.size ?? 'l';
    const elements = page.buttons ?? [];
    if (page.type === 'mixer' || page.type === 'ptz') {
      out.push({ kind: page.type, name, size, elements, page });
      continue;
    }
    if (elements.length === 0) continue;
    const chunks = chunkElements(elements, measure(page, elements), availHeight);
    chunks.forEach((idx, n) => {
      out.push({
        kind: 'buttons',
        name: chunks.length === 1 ? name : `${name} ${n + 1}`,
        size,
        ...(page.cols ? { cols: page.cols } : {}),
        elements: idx.map((i) => elements[i]!),
        page,
      });
    });
  }
  return out;
}
