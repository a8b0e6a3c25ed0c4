import { describe, expect, it } from 'vitest';
import { chunkElements, paginate } from '../paginate';
import type { Surface, SurfaceElement } from '../types';

const fire = (id: string): SurfaceElement => ({ type: 'fire', id, label: id });
const caption = (label: string): SurfaceElement => ({ type: 'caption', label });
const brk: SurfaceElement = { type: 'break' };

// One element per row, each row 100 px tall with its top at 100 * row.
const stacked = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ top: i * 100, bottom: i * 100 + 90 }));

describe('chunkElements', () => {
  it.each([
    {
      name: 'everything fits: one chunk',
      elements: [fire('a'), fire('b'), fire('c')],
      rects: stacked(3),
      height: 300,
      chunks: [[0, 1, 2]],
    },
    {
      name: 'splits when the next row would end below the available height',
      elements: [fire('a'), fire('b'), fire('c'), fire('d')],
      rects: stacked(4),
      height: 200,
      chunks: [
        [0, 1],
        [2, 3],
      ],
    },
    {
      name: 'cells with the same top (within a pixel) form one row',
      elements: [fire('a'), fire('b'), fire('c')],
      rects: [
        { top: 0, bottom: 90 },
        { top: 0.4, bottom: 120 },
        { top: 130, bottom: 220 },
      ],
      height: 150,
      chunks: [[0, 1], [2]],
    },
    {
      name: 'a caption that would end a chunk moves to the next',
      elements: [fire('a'), caption('Block 2'), fire('b')],
      rects: stacked(3),
      height: 200,
      chunks: [[0], [1, 2]],
    },
    {
      name: 'a row too tall alone still gets its own chunk',
      elements: [fire('a'), fire('b')],
      rects: [
        { top: 0, bottom: 500 },
        { top: 510, bottom: 600 },
      ],
      height: 200,
      chunks: [[0], [1]],
    },
    {
      name: 'a chunk of breaks and captions only is dropped',
      elements: [fire('a'), brk, caption('x')],
      rects: stacked(3),
      height: 100,
      chunks: [[0]],
    },
  ])('$name', ({ elements, rects, height, chunks }) => {
    expect(chunkElements(elements, rects, height)).toEqual(chunks);
  });
});

describe('paginate', () => {
  const surface: Surface = {
    pages: [
      { id: 'cues', name: 'Cues', size: 'm', buttons: [fire('b1'), brk, fire('b2'), fire('b3')] },
      { id: 'empty', name: 'Empty', buttons: [] },
      { id: 'ctrl', name: 'CTRL', type: 'mixer', buttons: [{ type: 'fader', id: 'b4' }] },
      { id: 'ptz', name: 'PTZ', type: 'ptz', buttons: [] },
      { id: 'replay_Standard', name: 'Replay', cols: 5, buttons: [fire('b5')] },
    ],
  };

  it('names split pages with numbers, keeps mixer and PTZ pages whole and drops empty ones', () => {
    const views = paginate(surface, 150, (_page, elements) => stacked(elements.length));
    expect(views.map((v) => [v.kind, v.name, v.elements.map((e) => e.id ?? e.type)])).toEqual([
      ['buttons', 'Cues 1', ['b1']],
      ['buttons', 'Cues 2', ['break', 'b2']],
      ['buttons', 'Cues 3', ['b3']],
      ['mixer', 'CTRL', ['b4']],
      ['ptz', 'PTZ', []],
      ['buttons', 'Replay', ['b5']],
    ]);
    expect(views[5]!.cols).toBe(5);
    expect(views[0]!.size).toBe('m');
  });

  it('gives nothing for a surface whose pages are all empty', () => {
    expect(paginate({ pages: [{ name: 'Cues', buttons: [brk] }] }, 500, () => stacked(1))).toEqual(
      [],
    );
    expect(paginate(null, 500, () => [])).toEqual([]);
  });
});
