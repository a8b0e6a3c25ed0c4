import { describe, expect, it } from 'vitest';
import { tallyFor } from '../tally';
import type { MixerSnapshot, SurfaceElement } from '../types';

const snap: MixerSnapshot = {
  ok: true,
  program: 1,
  preview: 2,
  sources: [
    { number: 1, key: 'k-cam1' },
    { number: 2, key: 'k-cam2' },
    { number: 3, key: 'k-lower' },
    { number: 4, key: 'k-logo' },
    { number: 5, key: 'k-idle' },
  ],
  overlays: [
    { number: 1, input: 3, preview: false },
    { number: 2, input: 4, preview: true },
    { number: 3, input: 0, preview: false },
  ],
};

const cue = (key: string): SurfaceElement => ({ type: 'fire', key });
const ovl = (channel: number, key: string): SurfaceElement => ({
  type: 'fire',
  ovl: { channel, key },
});

describe('tallyFor', () => {
  it.each([
    ['cue on program', cue('k-cam1'), 'pgm', 'PGM'],
    ['cue on preview', cue('k-cam2'), 'pvw', 'PVW'],
    ['cue elsewhere', cue('k-idle'), '', ''],
    ['cue of an input vMix does not have', cue('k-gone'), '', ''],
    ['overlay on its own channel', ovl(1, 'k-lower'), 'on', 'ON'],
    ['overlay on its own channel in preview', ovl(2, 'k-logo'), 'pvw', 'PVW'],
    ['overlay input shown on another channel', ovl(3, 'k-lower'), 'ovl', 'OVL 1'],
    ['overlay input on no channel', ovl(3, 'k-idle'), '', ''],
    // An overlay button's input on program says nothing about the overlay.
    ['overlay input on program', ovl(3, 'k-cam1'), '', ''],
  ])('%s', (_name, el, state, badge) => {
    expect(tallyFor(el, snap)).toEqual({ state, badge });
  });

  it('reads no overlays and no sources as no tally', () => {
    expect(tallyFor(ovl(1, 'k-lower'), { ok: true, overlays: null, sources: null })).toEqual({
      state: '',
      badge: '',
    });
  });
});
