import { afterEach, describe, expect, it, vi } from 'vitest';
import type { VmixCommand } from '../../model/plan';
import { cueOverlayEntries, showOverlayChannels } from '../../plan/showOverlays';
import { PLAYABLE_FUNCTIONS } from '../../catalog/functions';
import { lengthFromCommands, minutesSeconds, offsetText } from '../../plan/cueLength';
import { testInput } from '../../testing/records';
import {
  clipMs,
  commandOffsetsMs,
  commandSteps,
  commandWaitMs,
  nextScheduledStart,
  planAction,
  plannedCommandsMs,
  type PlayLengths,
} from '../rules';
import { StayAwake, type WakeLockHandle } from '../stayAwake';
import { mainThreadClock } from '../clock';
import { workerClock } from '../workerClock';

const cmd = (vmixCommand: string, extra: Partial<VmixCommand> = {}) =>
  ({ id: vmixCommand, name: vmixCommand, vmixCommand, ...extra }) as VmixCommand;

describe('how long a command holds the run', () => {
  const input = (key: string, type: string, duration = 0) =>
    testInput({ key, type, duration, title: key });
  const lengths: PlayLengths = {
    inputs: [
      input('clip', 'Video', 30_000),
      input('song', 'AudioFile', 180_000),
      input('list', 'VideoList', 65_000),
      input('replay', 'Replay', 60_100),
      input('cam', 'Capture'),
      input('black', 'Colour'),
      input('lower', 'GT'),
      input('logo', 'Image', 40),
    ],
    defaultImageDurationSec: 5,
  };
  const on = (vmixInput: string, extra: Partial<VmixCommand> = {}) =>
    cmd('Cut', { vmixInput, inputKey: vmixInput, ...extra });
  // What the builder stores with a command: its input as it was, and the input's duration.
  const made = (key: string, savedDurationMs: number) => {
    const data = lengths.inputs.find((i) => i.key === key);
    return on(key, { vmixInputData: data, savedDurationMs });
  };

  it.each([
    { name: 'a clip: its stored duration', c: made('clip', 90_000), ms: 90_000 },
    { name: 'a clip without one: its input’s', c: on('clip'), ms: 30_000 },
    { name: 'an audio file', c: cmd('Play', { vmixInput: 'song' }), ms: 180_000 },
    { name: 'a list item', c: cmd('SelectIndex', { vmixInput: 'list' }), ms: 65_000 },
    { name: 'a preview of a clip', c: cmd('PreviewInput', { vmixInput: 'clip' }), ms: 30_000 },
    // The replay input's duration is the length of its recording, not of what it plays.
    { name: 'the replay input, its duration stored', c: made('replay', 60_100), ms: 5_000 },
    { name: 'the replay input, nothing stored', c: on('replay'), ms: 5_000 },
    {
      name: 'the replay input, a length set by hand',
      c: on('replay', { savedDurationMs: 15_000 }),
      ms: 15_000,
    },
    { name: 'a camera, the still time stored', c: made('cam', 5_000), ms: 5_000 },
    { name: 'a colour', c: on('black'), ms: 5_000 },
    { name: 'a title', c: on('lower'), ms: 5_000 },
    { name: 'an image', c: on('logo'), ms: 5_000 },
    {
      name: 'no input known: the duration its input had',
      c: on('gone', { vmixInputData: { duration: 30_000 } }),
      ms: 30_000,
    },
    {
      name: 'no input known, under a second: a still',
      c: on('gone', { vmixInputData: { duration: 40 } }),
      ms: 5_000,
    },
  ])('$name: $ms ms, in playback and in the cue’s length alike', ({ c, ms }) => {
    expect(clipMs(c, lengths)).toBe(ms);
    expect(lengthFromCommands([c], lengths.inputs, 5, PLAYABLE_FUNCTIONS)).toBe(
      minutesSeconds(ms / 1000),
    );
  });

  it.each([
    { name: 'a text', c: cmd('SetText', { vmixInput: 'clip', savedDurationMs: 9_000 }) },
    {
      name: 'an overlay',
      c: cmd('OverlayInput1In', { vmixInput: 'clip', savedDurationMs: 9_000 }),
    },
  ])('$name starts no clip and is instant', ({ c }) => {
    expect(clipMs(c, lengths)).toBe(0);
  });

  it('the transition offset lets the next command overlap, never below zero', () => {
    const fade = (savedDurationMs: number, transitionOffset: number) =>
      commandWaitMs(cmd('Fade', { vmixInput: 'clip', savedDurationMs, transitionOffset }), lengths);
    expect(fade(10_000, 1_500)).toBe(8_500);
    expect(fade(1_000, 3_000)).toBe(0);
  });

  it('steps join the set-up commands to the clip they prepare, captions and breaks left out', () => {
    const steps = commandSteps(
      [
        cmd('SetText'),
        cmd('OverlayInput1In'),
        cmd('Fade', { savedDurationMs: 5_000 }),
        cmd('LineBreak'),
        cmd('Cut', { savedDurationMs: 2_000 }),
        cmd('TextLabel'),
        cmd('OverlayInput1Out'),
      ],
      lengths,
    );
    expect(steps.map((s) => [s.commands.map((c) => c.index), s.waitMs])).toEqual([
      [[0, 1, 2], 5_000],
      [[4], 2_000],
      [[6], 0],
    ]);
  });
});

describe('when the commands of a cue go out', () => {
  const lengths: PlayLengths = {
    inputs: [
      testInput({ key: 'cam', type: 'Capture', title: 'Camera 1' }),
      testInput({ key: 'clip', type: 'Video', title: 'Interview.mp4', duration: 45_000 }),
      testInput({ key: 'list', type: 'VideoList', title: 'Trailers', duration: 12_400 }),
    ],
    defaultImageDurationSec: 5,
  };
  const at = (vmixCommand: string, vmixInput = '') => cmd(vmixCommand, { vmixInput });
  const cases = [
    { c: at('Cut', 'cam'), offset: '+0:00' }, // a camera: a still's 5 s
    { c: at('SetText', 'lower'), offset: '+0:05' }, // instant
    { c: at('Fade', 'clip'), offset: '+0:05' }, // 45 s
    { c: at('LineBreak'), offset: null }, // layout: no time, no place
    { c: at('OverlayInput1In', 'clip'), offset: '+0:50' },
    { c: at('TextLabel'), offset: null },
    { c: at('SelectIndex', 'list'), offset: '+0:50' }, // the item's 12.4 s
    { c: at('Fade', 'clip'), offset: '+1:02' },
  ];

  it('each command waits for the clips of the ones before it, layout items take no time', () => {
    const offsets = commandOffsetsMs(
      cases.map(({ c }) => c),
      lengths,
    );
    expect(offsets.map((ms) => (ms === null ? null : offsetText(ms)))).toEqual(
      cases.map(({ offset }) => offset),
    );
    // The run plans the cue's time from the same waits: the last offset plus its clip.
    expect(
      plannedCommandsMs(
        cases.map(({ c }) => c),
        lengths,
      ),
    ).toBe((offsets.at(-1) ?? 0) + 45_000);
  });
});

describe('MIDI plan actions', () => {
  const state = (playing: boolean, currentIndex: number) => ({
    playing,
    currentIndex,
    cueCount: 3,
  });
  it.each([
    { action: 'plan.toggle', s: state(true, 0), out: { kind: 'toggle' } },
    { action: 'plan.play', s: state(true, 0), out: { kind: 'none' } },
    { action: 'plan.play', s: state(false, -1), out: { kind: 'toggle' } },
    { action: 'plan.pause', s: state(false, 1), out: { kind: 'none' } },
    { action: 'plan.pause', s: state(true, 1), out: { kind: 'toggle' } },
    { action: 'plan.next', s: state(false, -1), out: { kind: 'jump', index: 0 } },
    { action: 'plan.next', s: state(true, 1), out: { kind: 'jump', index: 2 } },
    { action: 'plan.next', s: state(true, 2), out: { kind: 'none' } },
    { action: 'plan.prev', s: state(true, 0), out: { kind: 'jump', index: 0 } },
    { action: 'plan.prev', s: state(true, 2), out: { kind: 'jump', index: 1 } },
    { action: 'plan.cue', param: '3', s: state(false, -1), out: { kind: 'jump', index: 2 } },
    { action: 'plan.cue', param: '4', s: state(false, -1), out: { kind: 'none' } },
    { action: 'plan.cue', param: 'x', s: state(false, -1), out: { kind: 'none' } },
    { action: 'plan.stop', s: state(true, 0), out: { kind: 'stop' } },
    { action: 'plan.restartinputs', s: state(false, -1), out: { kind: 'restart' } },
    { action: 'plan.unknown', s: state(false, -1), out: { kind: 'none' } },
  ])('$action $param while playing=$s.playing at $s.currentIndex', ({ action, param, s, out }) => {
    expect(planAction(action, param, s)).toEqual(out);
  });
});

describe('repeating schedules', () => {
  const at = Date.UTC(2027, 0, 2, 20, 0, 0);
  it.each([
    { repeat: 'once' as const, now: at, next: null },
    { repeat: 'hourly' as const, now: at, next: at + 3_600_000 },
    { repeat: 'daily' as const, now: at + 1_000, next: at + 86_400_000 },
    // A machine that slept through three hourly starts fires once and goes on from now.
    { repeat: 'hourly' as const, now: at + 3 * 3_600_000 + 5, next: at + 4 * 3_600_000 },
  ])('$repeat, fired late by $now', ({ repeat, now, next }) => {
    expect(nextScheduledStart(at, repeat, now)).toBe(next);
  });
});

describe('the playback clock', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['the page’s timers', () => mainThreadClock()],
    ['a worker’s timers, or the page’s when none starts', () => workerClock()],
  ])('on %s, a time sync that steps the wall clock does not move it', (_name, make) => {
    const clock = make();
    const before = clock.now();
    vi.setSystemTime(Date.now() + 3_000); // a forward step from a time sync
    const afterStep = clock.now();
    vi.setSystemTime(Date.now() - 3_600_000); // and the wall clock set back an hour
    const afterSetBack = clock.now();
    clock.dispose();
    expect(afterStep - before).toBeLessThan(1_000);
    expect(afterSetBack).toBeGreaterThanOrEqual(afterStep);
    expect(afterSetBack - before).toBeLessThan(1_000);
  });
});

describe('overlay channels', () => {
  it('the show has 8 channels; stored entries replace the defaults field by field', () => {
    const channels = showOverlayChannels({
      showOverlays: [
        { channel: 3, active: true, mode: 'no_cue', inputKey: 'bug' },
        { channel: 9, active: true, mode: 'always' },
      ],
    });
    expect(channels).toHaveLength(8);
    expect(channels[2]).toEqual({ channel: 3, active: true, mode: 'no_cue', inputKey: 'bug' });
    expect(channels[0]).toEqual({ channel: 1, active: false, mode: 'always', inputKey: '' });
  });

  it('a cue’s entry may be a bare channel number, which has no input of its own', () => {
    const entries = cueOverlayEntries({
      cueOverlays: [2, { channel: 4, inputKey: 'lower' }, { channel: 0, inputKey: 'x' }] as never,
    });
    expect(entries).toEqual([
      { channel: 2, inputKey: '' },
      { channel: 4, inputKey: 'lower' },
    ]);
  });
});

describe('keeping the machine awake', () => {
  function keeper(withLock = true) {
    const active: boolean[] = [];
    const logs: string[] = [];
    const handles: { released: boolean; fire: () => void }[] = [];
    let visible: (() => void) | null = null;
    const stay = new StayAwake({
      wakeLock: withLock
        ? {
            request: () => {
              const listeners: (() => void)[] = [];
              const entry = { released: false, fire: () => listeners.forEach((l) => l()) };
              handles.push(entry);
              const handle: WakeLockHandle = {
                release: () => {
                  entry.released = true;
                  entry.fire();
                  return Promise.resolve();
                },
                addEventListener: (_type, listener) => listeners.push(listener),
              };
              return Promise.resolve(handle);
            },
          }
        : null,
      setActive: (on) => active.push(on),
      log: (line) => logs.push(line),
      onVisible: (listener) => {
        visible = listener;
        return () => (visible = null);
      },
    });
    stay.start();
    return { stay, active, logs, handles, becomeVisible: () => visible?.() };
  }
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('any reason holds the lock and the backend flag; the last one ending lets both go', async () => {
    const k = keeper();
    k.stay.update({ manual: false, playing: true, scheduled: false });
    await tick();
    k.stay.update({ manual: false, playing: true, scheduled: true });
    k.stay.update({ manual: false, playing: false, scheduled: true });
    await tick();
    expect(k.active).toEqual([true]);
    expect(k.handles).toHaveLength(1);
    k.stay.update({ manual: false, playing: false, scheduled: false });
    await tick();
    expect(k.active).toEqual([true, false]);
    expect(k.handles[0]?.released).toBe(true);
    expect(k.logs).toEqual([
      '[QUIT BLOCK] 🔒 Quit protection enabled',
      '[WAKE LOCK] ☀️ Screen wake lock acquired',
      '[WAKE LOCK] 🌙 Wake lock manually released',
    ]);
  });

  it('a lock the page lost while hidden is asked for again when it is visible', async () => {
    const k = keeper();
    k.stay.update({ manual: true, playing: false, scheduled: false });
    await tick();
    k.handles[0]?.fire(); // the browser let it go
    expect(k.logs).toContain('[WAKE LOCK] 🌙 Wake lock released');
    k.becomeVisible();
    await tick();
    expect(k.handles).toHaveLength(2);
    expect(k.active).toEqual([true]); // the manual reason kept the flag all along
  });

  it('without a wake lock the backend flag still follows, and going away clears it', () => {
    const k = keeper(false);
    k.stay.update({ manual: true, playing: false, scheduled: false });
    expect(k.logs).toContain('[WAKE LOCK] ⚠️ Wake Lock API not supported');
    k.stay.dispose();
    expect(k.active).toEqual([true, false]);
  });
});
