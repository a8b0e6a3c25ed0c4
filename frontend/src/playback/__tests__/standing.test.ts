import { describe, expect, it } from 'vitest';
import type { CueItem, VmixCommand } from '../../model/plan';
import { testCue } from '../../testing/records';
import { AutoPlayback } from '../autoPlayback';
import {
  formatOverUnder,
  plannedOffsetMs,
  showStanding,
  standingKind,
  type RunPosition,
} from '../standing';
import { FakeClock } from './fakeClock';

const S = 1000;
// Four cues of 30 s, 60 s, 20 s and 90 s.
const LENGTHS = [30 * S, 60 * S, 20 * S, 90 * S];
const at = (fields: Partial<RunPosition>): RunPosition => ({
  runElapsedMs: 0,
  cueElapsedMs: 0,
  startIndex: 0,
  laps: 0,
  currentIndex: 0,
  ...fields,
});

describe('where the show stands against its plan', () => {
  it.each([
    // A run on plan: 10 s into cue 2, which starts 30 s after the run's first cue.
    ['on plan', at({ runElapsedMs: 40 * S, cueElapsedMs: 10 * S, currentIndex: 1 }), 0, 50 * S],
    // Paused 10 s after 5 s of cue 1: the cue stood still, the show did not.
    ['after a 10 s pause', at({ runElapsedMs: 15 * S, cueElapsedMs: 5 * S }), 10 * S, 25 * S],
    // Cue 1 (30 s) is still held by its commands at 42 s: its length is all the plan allows.
    ['held past its length', at({ runElapsedMs: 42 * S, cueElapsedMs: 42 * S }), 12 * S, 0],
    // Cue 2 began 7 s after cue 1's planned end and has run 3 s.
    [
      'a cue that began late',
      at({ runElapsedMs: 40 * S, cueElapsedMs: 3 * S, currentIndex: 1 }),
      7 * S,
      57 * S,
    ],
    // 10 s into cue 1, the operator jumped to cue 3 (planned at 90 s): 80 s ahead.
    ['a jump forward', at({ runElapsedMs: 10 * S, currentIndex: 2 }), -80 * S, 20 * S],
    // From cue 3 back to cue 2: the plan puts cue 2 20 s before the run's first cue.
    [
      'a jump back before the start',
      at({ runElapsedMs: 5 * S, startIndex: 2, currentIndex: 1 }),
      65 * S,
      60 * S,
    ],
    // The loop went round once from cue 2 (offset 170 s for cue 1 of the second lap).
    [
      'a second lap',
      at({ runElapsedMs: 175 * S, cueElapsedMs: 5 * S, startIndex: 1, laps: 1 }),
      0,
      25 * S,
    ],
  ])('%s', (_, run, overUnder, remaining) => {
    const standing = showStanding(LENGTHS, run, false);
    expect(standing.overUnderMs).toBe(overUnder);
    expect(standing.remainingMs).toBe(remaining);
  });

  it('the expected end is the rest of the cue and every later one; the next cue wraps only with the loop', () => {
    const inSecond = at({ runElapsedMs: 40 * S, cueElapsedMs: 10 * S, currentIndex: 1 });
    expect(showStanding(LENGTHS, inSecond, false)).toMatchObject({
      toEndMs: 50 * S + 20 * S + 90 * S,
      nextIndex: 2,
    });
    // A held cue has nothing left of its own; the loop never lengthens the expected end.
    const heldLast = at({ runElapsedMs: 300 * S, cueElapsedMs: 95 * S, currentIndex: 3 });
    expect(showStanding(LENGTHS, heldLast, false)).toMatchObject({ toEndMs: 0, nextIndex: null });
    expect(showStanding(LENGTHS, heldLast, true)).toMatchObject({ toEndMs: 0, nextIndex: 0 });
  });

  it('planned offsets count laps and lie before the start for earlier cues', () => {
    expect([0, 1, 2, 3].map((i) => plannedOffsetMs(LENGTHS, 1, 0, i) / S)).toEqual([
      -30, 0, 60, 80,
    ]);
    expect(plannedOffsetMs(LENGTHS, 1, 2, 0) / S).toBe(2 * 200 - 30);
  });

  it.each([
    [0, '0:00', 'onTime'],
    [400, '0:00', 'onTime'],
    [42 * S, '+0:42', 'behind'],
    [-65 * S, '\u22121:05', 'ahead'],
    [-4 * S, '\u22120:04', 'onTime'],
    [61 * S, '+1:01', 'late'],
    [3723 * S, '+1:02:03', 'late'],
  ])('%d ms reads %s (%s)', (ms, text, kind) => {
    expect(formatOverUnder(ms)).toBe(text);
    expect(standingKind(ms)).toBe(kind);
  });
});

function engineWith(cues: CueItem[], sendMs = 0) {
  const clock = new FakeClock();
  const engine = new AutoPlayback({
    clock,
    execute: async () => {
      if (sendMs > 0) await clock.sleep(sendMs);
    },
    cues: () => cues,
    header: () => ({ showOverlays: [] }),
    pending: () => new Set(),
    selectedCueId: () => null,
    autoRestart: () => false,
    inputs: () => [],
    restartInput: () => Promise.resolve(),
    log: () => undefined,
    notify: () => undefined,
    t: (key) => key,
  });
  const standing = () => {
    const position = engine.position();
    if (!position) return null;
    const lengths = cues.map((cue) => (cue.laenge === '0:30' ? 30 * S : 10 * S));
    return showStanding(lengths, position, false).overUnderMs;
  };
  return { clock, engine, standing };
}

const cut = (id: string, savedDurationMs = 0) =>
  ({
    id,
    name: id,
    vmixCommand: 'Cut',
    vmixInput: id,
    params: {},
    apiCall: `Function=Cut&Input=${id}`,
    savedDurationMs,
  }) as VmixCommand;

describe('the engine tells where the run stands', () => {
  const cues = [
    testCue({ id: 'a', laenge: '0:30', vmixCommands: [cut('cam1')] }),
    testCue({ id: 'b', laenge: '0:10', vmixCommands: [cut('cam2')] }),
    testCue({ id: 'c', laenge: '0:10', vmixCommands: [cut('cam3')] }),
  ];

  it('a 10 s pause puts the show 10 s behind, through the resume and into the next cue', async () => {
    const h = engineWith(cues);
    h.engine.toggle();
    await h.clock.advance(5 * S);
    h.engine.toggle();
    await h.clock.advance(10 * S);
    expect(h.standing()).toBe(10 * S);
    h.engine.toggle();
    await h.clock.advance(30 * S);
    expect(h.engine.getState().currentCueId).toBe('b');
    // The 100 ms between two cues is the run's own.
    expect(h.standing()).toBeCloseTo(10 * S + 100, -2);
  });

  it('a cue its commands hold past its length puts the show behind by the overrun', async () => {
    // The clip of cue b plays 16 s in a cue of 10 s.
    const held = [
      cues[0]!,
      testCue({ id: 'b', laenge: '0:10', vmixCommands: [cut('clip', 16 * S)] }),
      cues[2]!,
    ];
    const h = engineWith(held);
    h.engine.toggle();
    await h.clock.advance(30 * S + 100 + 14 * S);
    expect(h.engine.getState().currentCueId).toBe('b');
    expect(h.standing()).toBeCloseTo(4 * S + 100, -2);
    await h.clock.advance(3 * S);
    expect(h.engine.getState().currentCueId).toBe('c');
    expect(h.standing()).toBeCloseTo(6 * S + 200, -2);
  });

  it('a jump keeps the run’s start: forward is ahead; a stop forgets the run', async () => {
    const h = engineWith(cues);
    h.engine.toggle();
    await h.clock.advance(5 * S);
    h.engine.jumpToCue('c');
    await h.clock.advance(1 * S);
    expect(h.engine.getState().currentCueId).toBe('c');
    // Cue c is planned 40 s after the start and began 150 ms after the jump: 0.85 s of it ran.
    expect(h.standing()).toBeCloseTo(6 * S - (40 * S + 850), -2);
    h.engine.stop();
    expect(h.engine.position()).toBeNull();
  });
});
