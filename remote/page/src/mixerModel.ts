// The mixer view's model: which strips to show, what a snapshot sets on them, peak hold, the
// transport buttons and the output selectors. Kept apart from the DOM so it can be checked alone.
import type {
  MixerChannel,
  MixerOutput,
  MixerSnapshot,
  MixerSource,
  SurfacePage,
  TransportFlag,
} from './types';

export type StripKind = 'master' | 'bus' | 'group' | 'input';

export interface StripDef {
  id: string;
  name: string;
  sub: string;
  kind: StripKind;
  dim?: boolean;
  faderId?: string;
  toggleId?: string;
  keys?: string[];
}

export function allBuses(page: SurfacePage): boolean {
  return page.mixer?.buses === 'all';
}

function usedBuses(snap: MixerSnapshot | null): number {
  return (snap?.buses ?? []).filter((b) => b.used).length;
}

// Strips are rebuilt only when their set can have changed; otherwise values are updated in place
// so a held fader and the meters keep their elements.
export function needsRebuild(prev: MixerSnapshot | null, next: MixerSnapshot): boolean {
  if (!prev) return true;
  if (prev.ok !== next.ok) return true;
  if ((prev.inputs ?? []).length !== (next.inputs ?? []).length) return true;
  return usedBuses(prev) !== usedBuses(next);
}

export function buildStrips(
  snap: MixerSnapshot | null,
  page: SurfacePage,
  showInputs: boolean,
): StripDef[] {
  const strips: StripDef[] = [{ id: 'Master', name: 'Master', sub: 'MASTER', kind: 'master' }];
  const all = allBuses(page);
  for (const bus of snap?.buses ?? []) {
    if (!bus.used && !all) continue;
    strips.push({
      id: bus.id,
      name: bus.name ?? bus.id,
      sub: 'BUS',
      kind: 'bus',
      ...(bus.used ? {} : { dim: true }),
    });
  }
  const groups = page.mixer?.groups ?? [];
  (page.buttons ?? []).forEach((el, i) => {
    strips.push({
      id: `grp:${el.id ?? ''}`,
      name: el.label || 'Gruppe',
      sub: 'GROUP',
      kind: 'group',
      faderId: el.id ?? '',
      ...(el.toggleId ? { toggleId: el.toggleId } : {}),
      keys: groups[i]?.keys ?? [],
    });
  });
  if (showInputs) {
    for (const input of snap?.inputs ?? []) {
      const n = input.number ?? 0;
      strips.push({
        id: input.id,
        name: input.name || `Input ${n}`,
        sub: `IN ${n}`,
        kind: 'input',
      });
    }
  }
  return strips;
}

export interface StripValues {
  volume: number;
  muted: boolean;
  m1: number;
  m2: number;
}

function channelValues(ch: MixerChannel): StripValues {
  return { volume: ch.volume ?? 100, muted: !!ch.muted, m1: ch.m1 ?? 0, m2: ch.m2 ?? 0 };
}

// null leaves the strip as it is (a group whose inputs the snapshot does not carry).
export function valuesFor(strip: StripDef, snap: MixerSnapshot): StripValues | null {
  if (strip.kind === 'master') {
    return snap.master ? channelValues(snap.master) : null;
  }
  if (strip.kind === 'group') {
    const keys = strip.keys ?? [];
    const members = (snap.inputs ?? []).filter((i) => i.key && keys.includes(i.key));
    const first = members[0];
    if (!first) return null;
    return {
      volume: first.volume ?? 100,
      muted: members.every((m) => !!m.muted),
      m1: Math.max(...members.map((m) => m.m1 ?? 0)),
      m2: Math.max(...members.map((m) => m.m2 ?? 0)),
    };
  }
  const list = strip.kind === 'bus' ? snap.buses : snap.inputs;
  const ch = (list ?? []).find((c) => c.id === strip.id);
  return ch ? channelValues(ch) : null;
}

// vMix reports levels 0–1; the square root spreads the quiet part over more of the meter.
export function meterPercent(level: number): number {
  const l = Math.min(1, Math.max(0, Number.isFinite(level) ? level : 0));
  return Math.round(Math.sqrt(l) * 100);
}

export const PEAK_HOLD_MS = 1500;
export const PEAK_FALL = 4;

export class PeakHold {
  held = 0;
  private lastPeak = 0;

  update(level: number, now: number): number {
    if (level >= this.held) {
      this.held = level;
      this.lastPeak = now;
    } else if (now - this.lastPeak >= PEAK_HOLD_MS) {
      this.held = Math.max(level, this.held - PEAK_FALL);
    }
    return this.held;
  }
}

export const TRANSPORT: { label: string; flag: TransportFlag; on: string; off: string }[] = [
  { label: 'REC', flag: 'recording', on: 'StartRecording', off: 'StopRecording' },
  { label: 'STREAM', flag: 'streaming', on: 'StartStreaming', off: 'StopStreaming' },
  { label: 'EXT', flag: 'external', on: 'StartExternal', off: 'StopExternal' },
  { label: 'MULTICORDER', flag: 'multicorder', on: 'StartMultiCorder', off: 'StopMultiCorder' },
  { label: 'FULLSCREEN', flag: 'fullscreen', on: 'FullscreenOn', off: 'FullscreenOff' },
];

export function outputLabel(out: MixerOutput): string {
  const prefix = out.type === 'fullscreen' ? 'FS ' : out.type === 'external' ? 'EXT ' : 'OUT ';
  return prefix + String(out.number);
}

// The function that routes a source to this output; null where vMix offers none (output 1 is
// the program itself).
export function outputFunction(out: MixerOutput): string | null {
  if (out.type === 'fullscreen') {
    if (out.number === 1) return 'SetOutputFullscreen';
    if (out.number === 2) return 'SetOutputFullscreen2';
    return null;
  }
  if (out.type === 'external') return out.number === 2 ? 'SetOutputExternal2' : null;
  if (out.number >= 2 && out.number <= 4) return `SetOutput${out.number}`;
  return null;
}

export const FIXED_SOURCES = ['Output', 'Preview', 'MultiView', 'Replay'];
export const MIX_COUNT = 16;

// Option values of a selector: a fixed name, "mix:N" or "input:N".
export function optionParams(value: string): Record<string, string> {
  const m = /^(mix|input):(\d+)$/.exec(value);
  if (m?.[1] === 'mix') return { Value: 'Mix', Mix: m[2]! };
  if (m?.[1] === 'input') return { Value: 'Input', Input: m[2]! };
  return { Value: value };
}

export function sourceOption(source: string | undefined, sources: MixerSource[]): string | null {
  const s = (source ?? '').trim();
  const mix = /^mix\s*(\d+)$/i.exec(s);
  if (mix) {
    const n = Number(mix[1]);
    return n >= 1 && n <= MIX_COUNT ? `mix:${n}` : null;
  }
  const input = /^input\s*(\d+)$/i.exec(s);
  if (input) {
    const n = Number(input[1]);
    return sources.some((x) => x.number === n) ? `input:${n}` : null;
  }
  return FIXED_SOURCES.find((f) => f.toLowerCase() === s.toLowerCase()) ?? null;
}
