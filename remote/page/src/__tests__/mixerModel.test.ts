import { describe, expect, it } from 'vitest';
import {
  buildStrips,
  meterPercent,
  needsRebuild,
  optionParams,
  outputFunction,
  outputLabel,
  PeakHold,
  sourceOption,
  valuesFor,
} from '../mixerModel';
import { Throttle } from '../throttle';
import type { MixerSnapshot, SurfacePage } from '../types';

const snap: MixerSnapshot = {
  ok: true,
  master: { id: 'Master', volume: 90, muted: false, m1: 0.25, m2: 0.5 },
  buses: [
    { id: 'BusA', name: 'Bus A', used: true, volume: 70 },
    { id: 'BusB', name: 'Bus B', used: false, volume: 100 },
  ],
  inputs: [
    {
      id: 'Input:1',
      name: 'Mic 1',
      number: 1,
      key: 'k1',
      volume: 60,
      muted: true,
      m1: 0.1,
      m2: 0.2,
    },
    { id: 'Input:2', name: '', number: 2, key: 'k2', volume: 40, muted: true, m1: 0.7, m2: 0.05 },
    { id: 'Input:3', name: 'Music', number: 3, key: 'k3', volume: 20, muted: false },
  ],
  sources: [
    { number: 1, title: 'Mic 1', key: 'k1' },
    { number: 5, title: 'Cam', key: 'k5' },
  ],
};

const page = (buses: string, groups = [{ id: 'b1', keys: ['k1', 'k2'] }]): SurfacePage => ({
  type: 'mixer',
  buttons: [
    { type: 'fader', id: 'b1', toggleId: 'b2', label: 'Mics' },
    { type: 'fader', id: 'b3' },
  ],
  mixer: { buses, inputs: false, groups },
});

describe('mixer strips', () => {
  it('lists master, buses as asked, one group per fader element and the inputs when shown', () => {
    const strips = (p: SurfacePage, inputs: boolean) =>
      buildStrips(snap, p, inputs).map((s) => [s.id, s.name, s.sub, s.dim ?? false]);
    expect(strips(page('used'), false)).toEqual([
      ['Master', 'Master', 'MASTER', false],
      ['BusA', 'Bus A', 'BUS', false],
      ['grp:b1', 'Mics', 'GROUP', false],
      ['grp:b3', 'Gruppe', 'GROUP', false],
    ]);
    expect(strips(page('all'), true)).toEqual([
      ['Master', 'Master', 'MASTER', false],
      ['BusA', 'Bus A', 'BUS', false],
      ['BusB', 'Bus B', 'BUS', true],
      ['grp:b1', 'Mics', 'GROUP', false],
      ['grp:b3', 'Gruppe', 'GROUP', false],
      ['Input:1', 'Mic 1', 'IN 1', false],
      ['Input:2', 'Input 2', 'IN 2', false],
      ['Input:3', 'Music', 'IN 3', false],
    ]);
  });

  it('takes a group from its members: first volume, muted when all are, loudest levels', () => {
    const [group, empty] = buildStrips(snap, page('used'), false).filter((s) => s.kind === 'group');
    expect(valuesFor(group!, snap)).toEqual({ volume: 60, muted: true, m1: 0.7, m2: 0.2 });
    // The second fader has no keys: it is left alone.
    expect(valuesFor(empty!, snap)).toBeNull();
    const partlyOn = { ...snap, inputs: [...snap.inputs!.slice(0, 1), snap.inputs![2]!] };
    const mixed = buildStrips(snap, page('used', [{ id: 'b1', keys: ['k1', 'k3'] }]), false)[2]!;
    expect(valuesFor(mixed, partlyOn)?.muted).toBe(false);
  });

  it('rebuilds only when the set of strips can have changed', () => {
    expect(needsRebuild(null, snap)).toBe(true);
    expect(needsRebuild(snap, { ...snap, master: { id: 'Master', volume: 10 } })).toBe(false);
    expect(needsRebuild(snap, { ...snap, ok: false })).toBe(true);
    expect(needsRebuild(snap, { ...snap, inputs: snap.inputs!.slice(1) })).toBe(true);
    expect(
      needsRebuild(snap, {
        ...snap,
        buses: [
          { id: 'BusA', used: true },
          { id: 'BusB', used: true },
        ],
      }),
    ).toBe(true);
  });
});

describe('meters', () => {
  it.each([
    [0, 0],
    [0.25, 50],
    [1, 100],
    [1.7, 100],
    [-0.2, 0],
    [Number.NaN, 0],
  ])('level %f fills %i %%', (level, pct) => {
    expect(meterPercent(level)).toBe(pct);
  });

  it('holds a peak for 1.5 s, then lets it fall by 4 per update down to the level', () => {
    const p = new PeakHold();
    expect(p.update(80, 0)).toBe(80);
    expect(p.update(30, 1000)).toBe(80);
    expect(p.update(30, 1500)).toBe(76);
    expect(p.update(30, 1600)).toBe(72);
    expect(p.update(75, 1700)).toBe(75); // a new peak
    expect(p.update(74, 3300)).toBe(74); // falls, but not below the level
  });
});

describe('output selectors', () => {
  it.each([
    [{ type: 'output', number: 1 }, 'OUT 1', null],
    [{ type: 'output', number: 2 }, 'OUT 2', 'SetOutput2'],
    [{ type: 'output', number: 4 }, 'OUT 4', 'SetOutput4'],
    [{ type: 'output', number: 5 }, 'OUT 5', null],
    [{ type: 'fullscreen', number: 1 }, 'FS 1', 'SetOutputFullscreen'],
    [{ type: 'fullscreen', number: 2 }, 'FS 2', 'SetOutputFullscreen2'],
    [{ type: 'external', number: 1 }, 'EXT 1', null],
    [{ type: 'external', number: 2 }, 'EXT 2', 'SetOutputExternal2'],
  ])('%o is labelled %s and routed with %s', (out, label, fn) => {
    expect(outputLabel(out)).toBe(label);
    expect(outputFunction(out)).toBe(fn);
  });

  it.each([
    ['Mix 2', 'mix:2'],
    ['  mix3 ', 'mix:3'],
    ['INPUT   5', 'input:5'],
    ['Input 9', null], // no such input in the list
    ['preview', 'Preview'],
    ['MultiView', 'MultiView'],
    ['Mix 17', null],
    ['Something', null],
    ['', null],
  ])('source %j selects %s', (source, option) => {
    expect(sourceOption(source, snap.sources!)).toBe(option);
  });

  it.each([
    ['input:5', { Value: 'Input', Input: '5' }],
    ['mix:12', { Value: 'Mix', Mix: '12' }],
    ['Replay', { Value: 'Replay' }],
  ])('choice %s sends %o', (value, params) => {
    expect(optionParams(value)).toEqual(params);
  });
});

describe('Throttle', () => {
  it('sends at most once per 80 ms while moving and always on release', () => {
    let t = 0;
    const sent: number[] = [];
    const th = new Throttle(
      (v) => sent.push(v),
      () => t,
    );
    for (let v = 0; v <= 50; v += 5) {
      th.move(v);
      t += 20;
    }
    th.release(51);
    // 11 moves over 220 ms: at 0, 80 and 160 ms, then the release.
    expect(sent).toEqual([0, 20, 40, 51]);
  });
});
