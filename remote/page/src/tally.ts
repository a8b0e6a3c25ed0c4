// Tally of cue and overlay buttons from the mixer snapshot: which input is on program, preview
// or an overlay channel.
import type { MixerSnapshot, SurfaceElement } from './types';

export interface Tally {
  state: '' | 'pgm' | 'pvw' | 'on' | 'ovl';
  badge: string;
}

export const NO_TALLY: Tally = { state: '', badge: '' };

export function isTallied(el: SurfaceElement): boolean {
  return el.type === 'fire' && (!!el.key || !!el.ovl);
}

export function tallyFor(el: SurfaceElement, snap: MixerSnapshot): Tally {
  const sources = snap.sources ?? [];
  const keyOf = (n: number | undefined) => sources.find((s) => s.number === n)?.key;
  const numberOf = (key: string) => sources.find((s) => s.key === key)?.number ?? 0;
  if (el.ovl) {
    const input = numberOf(el.ovl.key);
    if (!input) return NO_TALLY;
    const overlays = (snap.overlays ?? []).filter((o) => o.input !== 0);
    const own = overlays.find((o) => o.number === el.ovl!.channel);
    if (own && own.input === input) {
      return own.preview ? { state: 'pvw', badge: 'PVW' } : { state: 'on', badge: 'ON' };
    }
    const other = overlays.find((o) => o.input === input);
    if (other) return { state: 'ovl', badge: `OVL ${other.number}` };
    return NO_TALLY;
  }
  if (el.key) {
    if (el.key === keyOf(snap.program)) return { state: 'pgm', badge: 'PGM' };
    if (el.key === keyOf(snap.preview)) return { state: 'pvw', badge: 'PVW' };
  }
  return NO_TALLY;
}
