import { describe, expect, it } from 'vitest';
import type { ExecCommand } from '../../exec/executor';
import type { CueItem, ShowOverlay, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { testCue, testInput } from '../../testing/records';
import { AutoPlayback, type AutoPlaybackDeps } from '../autoPlayback';
import { FakeClock } from './fakeClock';

interface Sent {
  t: number;
  fn: string;
  input: string;
}

function command(fn: string, input: string, extra: Partial<VmixCommand> = {}): VmixCommand {
  return {
    id: `cmd_${fn}_${input}`,
    name: `${fn} ${input}`,
    vmixCommand: fn,
    vmixInput: input,
    params: {},
    apiCall: `Function=${fn}&Input=${input}`,
    ...extra,
  } as VmixCommand;
}

const cue = (
  id: string,
  laenge: string,
  commands: VmixCommand[] = [],
  extra: Partial<CueItem> = {},
) => testCue({ id, laenge, live_grafik: `Cue ${id}`, vmixCommands: commands, ...extra });

interface Options {
  cues: CueItem[];
  showOverlays?: ShowOverlay[];
  lateMs?: number;
  /** How long a send takes on the fake clock, for every send or by function and input. */
  sendMs?: number | ((fn: string, input: string) => number);
  fail?: (fn: string) => boolean;
  autoRestart?: boolean;
  inputs?: VmixInput[];
  restartFails?: number[];
  wallStart?: number;
  defaultImageSec?: number;
}

function setup(options: Options) {
  const clock = new FakeClock(options.lateMs ?? 0);
  const sent: Sent[] = [];
  const logs: string[] = [];
  const toasts: { text: string; level: string }[] = [];
  const restarts: number[] = [];
  let pending = new Set<string>();
  let selected: string | null = null;
  let cues = options.cues;
  const wallStart = options.wallStart ?? Date.UTC(2027, 0, 2, 20, 0, 0);
  const deps: AutoPlaybackDeps = {
    clock,
    wallNow: () => wallStart + clock.now(),
    execute: async (c: ExecCommand) => {
      const fn = c.vmixCommand ?? '';
      const input = c.vmixInput ?? '';
      sent.push({ t: clock.now(), fn, input });
      const { sendMs } = options;
      const ms = typeof sendMs === 'function' ? sendMs(fn, input) : (sendMs ?? 0);
      if (ms > 0) await clock.sleep(ms);
      if (options.fail?.(c.vmixCommand ?? '')) throw new Error(`${c.vmixCommand} failed`);
    },
    cues: () => cues,
    header: () => ({ showOverlays: options.showOverlays ?? [] }),
    pending: () => pending,
    selectedCueId: () => selected,
    autoRestart: () => options.autoRestart === true,
    inputs: () => options.inputs ?? [],
    defaultImageDurationSec: () => options.defaultImageSec ?? 0,
    restartInput: (n) => {
      restarts.push(n);
      return options.restartFails?.includes(n)
        ? Promise.reject(new Error('HTTP 500'))
        : Promise.resolve();
    },
    log: (line) => logs.push(line),
    notify: (text, level) => toasts.push({ text, level }),
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    formatWhen: (ms) => new Date(ms).toISOString(),
  };
  const engine = new AutoPlayback(deps);
  return {
    engine,
    clock,
    sent,
    logs,
    toasts,
    restarts,
    setPending: (ids: string[]) => (pending = new Set(ids)),
    select: (id: string | null) => (selected = id),
    setCues: (next: CueItem[]) => (cues = next),
    fns: () => sent.map((s) => `${s.fn}${s.input ? `(${s.input})` : ''}`),
  };
}

const at = (sent: Sent[], fn: string, input: string) =>
  sent.filter((s) => s.fn === fn && s.input === input).map((s) => s.t);

describe('auto-playback keeps the plan’s time', () => {
  it('waits for the clip, holds the cue to its length, then 100 ms, then the next cue', async () => {
    const h = setup({
      cues: [
        cue('a', '05:00', [command('Fade', 'clip', { savedDurationMs: 90_000 })], {
          cueOverlays: [{ channel: 3, inputKey: 'lower' }],
        }),
        cue('b', '0:10', [command('Cut', 'cam1')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(0);
    expect(at(h.sent, 'Fade', 'clip')).toEqual([0]);
    expect(at(h.sent, 'OverlayInput3In', 'lower')).toEqual([0]);
    await h.clock.advance(89_000);
    expect(h.logs.some((l) => l.includes('Wait complete'))).toBe(false);
    await h.clock.advance(1_000);
    expect(h.logs).toContain('[PLAYBACK]   ⏱️ Wait complete');
    expect(h.logs).toContain('[PLAYBACK] ⏱️ Waiting remaining 210.0s of cue duration...');
    await h.clock.advance(210_500);
    expect(at(h.sent, 'OverlayInput3Out', 'lower')).toEqual([300_000]);
    expect(at(h.sent, 'Cut', 'cam1')).toEqual([300_100]);
    expect(h.engine.getState().currentCueId).toBe('b');
  });

  it('a pause during a clip moves everything after it by the pause, and the countdown resumes', async () => {
    const h = setup({
      cues: [
        cue('a', '05:00', [command('Fade', 'clip', { savedDurationMs: 90_000 })]),
        cue('b', '0:10', [command('Cut', 'cam1')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(30_000);
    const shown = h.engine.getState().remainingMs;
    expect(shown).toBe(270_000);
    h.engine.toggle(); // pause
    await h.clock.advance(20_000);
    expect(h.engine.getState()).toMatchObject({ playing: false, paused: true, remainingMs: shown });
    h.engine.toggle(); // resume
    expect(h.logs).toContain('[PLAYBACK] ▶️ RESUME at Cue 1, 270s remaining');
    await h.clock.advance(300_500);
    expect(at(h.sent, 'Cut', 'cam1')).toEqual([320_100]);
  });

  it('reads a length as the timeline does: a bare number is minutes, a text that is no length 0:00', async () => {
    const h = setup({
      cues: [
        cue('minutes', '5', [command('Cut', 'cam1')]),
        cue('typo', '99:99:99', [command('Cut', 'cam2', { savedDurationMs: 2_000 })]),
        cue('after', '0:10', [command('Cut', 'cam3')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(310_000);
    expect(at(h.sent, 'Cut', 'cam2')).toEqual([300_100]);
    // Held only for its command's 2 s, not for 100 hours.
    expect(at(h.sent, 'Cut', 'cam3')).toEqual([302_200]);
  });

  it('keeps every cue within a timer tick of its planned start over a long run of late timers', async () => {
    const cues = Array.from({ length: 120 }, (_, i) =>
      cue(`c${i}`, '0:01', [command('Cut', `in${i}`)]),
    );
    const h = setup({ cues, lateMs: 7 });
    h.engine.toggle();
    await h.clock.advance(135_000);
    const starts = cues.map((_, i) => at(h.sent, 'Cut', `in${i}`)[0]);
    starts.forEach((t, i) => {
      expect(t).toBeDefined();
      // Cue i is planned at i × (1 s + 100 ms); a late timer may cost one tick, never more.
      expect(Math.abs((t ?? 0) - i * 1_100)).toBeLessThanOrEqual(7 + 5);
    });
  });

  it('counts a clip from the moment its command went out, and overlaps by transitionOffset', async () => {
    const h = setup({
      sendMs: 40,
      cues: [
        cue('a', '', [
          command('Fade', 'one', { savedDurationMs: 10_000, transitionOffset: 1_000 }),
          command('Fade', 'two', { savedDurationMs: 5_000 }),
        ]),
        cue('b', '', [command('Cut', 'cam')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(20_000);
    expect(at(h.sent, 'Fade', 'one')).toEqual([0]);
    expect(at(h.sent, 'Fade', 'two')).toEqual([9_000]);
    // A cue without a length goes on when its commands are done: 9 s + 5 s, then 100 ms.
    expect(at(h.sent, 'Cut', 'cam')).toEqual([14_100]);
  });

  it('after a stall it goes on where the clock says, passing over what it missed, never in a burst', async () => {
    const cues = ['a', 'b', 'c', 'd', 'e'].map((id) =>
      cue(id, '0:02', [command('SetText', `t_${id}`), command('Cut', id)]),
    );
    const h = setup({ cues });
    h.engine.toggle();
    await h.clock.advance(500);
    h.clock.stall(7_000); // cue a's 2 s, b's and c's are over; d began at 6.3 s
    await h.clock.advance(3_000);
    const starts = h.sent.filter((s) => s.fn === 'Cut').map((s) => `${s.input}@${s.t}`);
    expect(starts[0]).toBe('a@0');
    expect(starts.map((s) => s.split('@')[0])).toEqual(['a', 'd', 'e']);
    expect(h.logs.some((l) => l.includes('Skipped 2 cue(s)') && l.includes(': 2, 3'))).toBe(true);
    expect(h.logs.some((l) => /Cue 4 starts \d+\.\ds late/.test(l))).toBe(true);
    // d is joined late and still ends at its planned moment, so e keeps its own.
    expect(at(h.sent, 'Cut', 'e')).toEqual([8_400]);
    // Its text went with its cut, not without it.
    expect(h.fns()).toContain('SetText(t_d)');
    expect(h.fns()).not.toContain('SetText(t_b)');
  });
});

describe('a slow answer is not a held-up page', () => {
  // Cut a's clip lasts 1 s, Cut b's 2 s; b's text is set up with it.
  const show = () => [
    cue('x', '0:15', [
      command('Cut', 'a', { savedDurationMs: 1_000 }),
      command('SetText', 't'),
      command('Cut', 'b', { savedDurationMs: 2_000 }),
      command('Cut', 'c'),
    ]),
    cue('y', '0:05', [command('Cut', 'next')]),
  ];
  const sends = (sent: Sent[]) => sent.map((s) => `${s.fn}(${s.input})@${s.t}`);

  it.each([
    {
      name: 'vMix answers Cut a after 4.5 s: the rest of the cue follows, in order, that much later',
      sendMs: (_fn: string, input: string) => (input === 'a' ? 4_500 : 0),
      stallMs: 0,
      sent: ['Cut(a)@0', 'SetText(t)@4500', 'Cut(b)@4500', 'Cut(c)@6500', 'Cut(next)@15100'],
      log: '[PLAYBACK]   🐢 [1/4] Cut: Cut a took 4.5s',
    },
    {
      name: 'the page stalls 4.5 s in Cut a’s clip: b’s step, whose time passed, is passed over',
      sendMs: () => 0,
      stallMs: 4_500,
      sent: ['Cut(a)@0', 'Cut(c)@5000', 'Cut(next)@15100'],
      log: '[PLAYBACK]   ⏭️ Skipped [2, 3/4]: their time passed while playback was held up',
    },
  ])('$name', async ({ sendMs, stallMs, sent, log }) => {
    const h = setup({ cues: show(), sendMs });
    h.engine.toggle();
    await h.clock.advance(500);
    h.clock.stall(stallMs);
    await h.clock.advance(15_000);
    expect(sends(h.sent)).toEqual(sent);
    expect(h.logs).toContain(log);
  });
});

describe('a cue held past its length says what it waits for', () => {
  // Cue a (0:10): a Cut to a camera (a still's 5 s), then a 20 s clip: held to 0:25.
  // Cue b (0:02): vMix answers its SetText only after 6 s. Cue c has no length.
  const inputs = [
    testInput({ key: 'cam', number: 1, type: 'Capture', title: 'Camera 1' }),
    testInput({ key: 'clip', number: 2, type: 'Video', title: 'Interview.mp4', duration: 20_000 }),
  ];
  const show = () => [
    cue('a', '0:10', [command('Cut', 'cam'), command('Fade', 'clip')]),
    cue('b', '0:02', [command('SetText', 'lower')]),
    cue('c', '', [command('Fade', 'clip')]),
  ];
  const clip = (input: string, leftMs: number) => ({
    kind: 'clip',
    input,
    endsAt: expect.any(Number) as unknown,
    leftMs,
  });
  const answer = {
    kind: 'answer',
    command: 'SetText lower',
    input: '',
    endsAt: null,
    leftMs: null,
  };

  it.each([
    { at: 3_000, cue: 'a', remainingMs: 7_000, wait: clip('Camera 1', 2_000), overMs: null },
    { at: 9_000, cue: 'a', remainingMs: 1_000, wait: clip('Interview.mp4', 16_000), overMs: null },
    { at: 12_000, cue: 'a', remainingMs: 0, wait: clip('Interview.mp4', 13_000), overMs: 2_000 },
    { at: 24_500, cue: 'a', remainingMs: 0, wait: clip('Interview.mp4', 1_000), overMs: 14_000 },
    // b starts at 25.1 s; its 2 s are over at 27.1 s while vMix has not answered.
    { at: 26_000, cue: 'b', remainingMs: 2_000, wait: answer, overMs: null },
    { at: 30_500, cue: 'b', remainingMs: 0, wait: answer, overMs: 3_000 },
    // c starts at 31.2 s: without a length of its own it is never over it.
    { at: 40_000, cue: 'c', remainingMs: 0, wait: clip('Interview.mp4', 12_000), overMs: null },
    { at: 52_000, cue: null, remainingMs: null, wait: null, overMs: null },
  ])('at $at ms: cue $cue, $wait.kind', async ({ at, cue: current, remainingMs, wait, overMs }) => {
    const h = setup({
      cues: show(),
      inputs,
      defaultImageSec: 5,
      sendMs: (fn) => (fn === 'SetText' ? 6_000 : 0),
    });
    h.engine.toggle();
    await h.clock.advance(at);
    const state = h.engine.getState();
    expect(state.currentCueId).toBe(current);
    expect(state.remainingMs).toBe(remainingMs);
    expect(state.overMs).toBe(overMs);
    if (wait === null) expect(state.wait).toBeNull();
    else expect(state.wait).toMatchObject(wait);
  });

  it('a pause holds the wait and the time over where they stand', async () => {
    const h = setup({ cues: show(), inputs, defaultImageSec: 5 });
    h.engine.toggle();
    await h.clock.advance(12_000);
    h.engine.toggle();
    await h.clock.advance(30_000);
    expect(h.engine.getState()).toMatchObject({ overMs: 2_000, wait: { leftMs: 13_000 } });
  });
});

describe('runs end where they are told to', () => {
  it('stop switches the show overlays off, leaves the cue’s own on, and fires nothing more', async () => {
    const h = setup({
      showOverlays: [{ channel: 1, active: true, mode: 'always', inputKey: 'logo' }],
      cues: [
        cue(
          'a',
          '0:30',
          [command('Cut', 'cam1'), command('Fade', 'clip', { savedDurationMs: 20_000 })],
          {
            cueOverlays: [{ channel: 2, inputKey: 'lower' }],
          },
        ),
        cue('b', '0:30', [command('Cut', 'cam2')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(5_000);
    h.engine.stop();
    await h.clock.advance(60_000);
    expect(h.fns()).toEqual([
      'OverlayInput1In(logo)',
      'OverlayInput2In(lower)',
      'Cut(cam1)',
      'Fade(clip)',
      'OverlayInput1Out(logo)',
    ]);
    expect(h.engine.getState()).toMatchObject({
      playing: false,
      currentCueId: null,
      remainingMs: null,
    });
  });

  it('a step in flight finishes, and nothing after it fires once the run is stopped', async () => {
    const h = setup({
      sendMs: 1_000,
      cues: [cue('a', '0:10', [command('Cut', 'one'), command('Cut', 'two')])],
    });
    h.engine.toggle();
    await h.clock.advance(500);
    h.engine.stop();
    await h.clock.advance(20_000);
    expect(h.fns()).toEqual(['Cut(one)']);
    expect(h.logs).toContain('[PLAYBACK]   ⏹️ Aborted (Stop)');
  });

  it('a jump while playing stops, waits 150 ms and starts a fresh run at the cue', async () => {
    const cues = ['a', 'b', 'c'].map((id) => cue(id, '0:10', [command('Cut', id)]));
    const h = setup({ cues });
    h.engine.toggle();
    await h.clock.advance(1_000);
    h.engine.jumpToCue('c');
    await h.clock.advance(10_050);
    expect(h.sent.map((s) => `${s.input}@${s.t}`)).toEqual(['a@0', 'c@1150']);
    expect(h.logs).toContain('[PLAYBACK] ⤵️ Jump to Cue 3 (stop + restart)');
    await h.clock.advance(1_000);
    expect(h.engine.getState().playing).toBe(false); // c was the last cue
  });

  it('the later of two quick jumps wins', async () => {
    const cues = ['a', 'b', 'c'].map((id) => cue(id, '0:10', [command('Cut', id)]));
    const h = setup({ cues });
    h.engine.toggle();
    await h.clock.advance(1_000);
    h.engine.jumpToCue('b');
    await h.clock.advance(50);
    h.engine.jumpToCue('c');
    await h.clock.advance(500);
    expect(h.sent.map((s) => s.input)).toEqual(['a', 'c']);
  });

  it('pausing once the cue’s time is used up and playing again starts afresh at the selected cue', async () => {
    const h = setup({
      cues: [
        cue('a', '0:02', [
          command('Fade', 'long', { savedDurationMs: 10_000 }),
          command('Cut', 'after'),
        ]),
        cue('b', '0:05', [command('Cut', 'b')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(4_000);
    expect(h.engine.getState().remainingMs).toBe(0);
    h.engine.toggle(); // pause with nothing left of the cue
    h.select('b');
    h.engine.toggle();
    await h.clock.advance(20_000);
    expect(h.fns()).toEqual(['Fade(long)', 'Cut(b)']);
    expect(h.logs.filter((l) => l.startsWith('[PLAYBACK] ▶️ Start at Cue'))).toEqual([
      '[PLAYBACK] ▶️ Start at Cue 1',
      '[PLAYBACK] ▶️ Start at Cue 2',
    ]);
  });

  it('at the end of the list it stops with a toast, or with loop on begins again', async () => {
    const once = setup({ cues: [cue('a', '0:01', [command('Cut', 'a')])] });
    once.engine.toggle();
    await once.clock.advance(2_000);
    expect(once.toasts).toContainEqual({ text: 'timeline.playbackEnded', level: 'info' });
    expect(once.logs).toContain('[PLAYBACK] ⏹️ END: No more cues');
    expect(once.engine.getState()).toMatchObject({ playing: false, currentIndex: -1 });

    const looped = setup({ cues: [cue('a', '0:01', [command('Cut', 'a')])] });
    looped.engine.setLoop(true);
    looped.engine.toggle();
    await looped.clock.advance(2_300);
    expect(at(looped.sent, 'Cut', 'a')).toEqual([0, 1_100, 2_200]);
    expect(looped.logs).toContain('[PLAYBACK] 🔁 LOOP: Back to start');
  });
});

describe('what a cue fires', () => {
  it('a pending cue is held for its length without firing, and fires once its input is there', async () => {
    const cues = [
      cue('a', '0:02', [command('Cut', 'a')]),
      cue('new', '0:02', [command('Cut', 'missing')]),
    ];
    const h = setup({ cues });
    h.setPending(['new']);
    h.engine.setLoop(true);
    h.engine.toggle();
    await h.clock.advance(4_100);
    expect(h.fns()).toEqual(['Cut(a)']);
    expect(h.logs.some((l) => l.includes('PENDING (Input nicht in vMix-Session)'))).toBe(true);
    h.setPending([]); // a re-scan found the input
    await h.clock.advance(4_200);
    expect(h.fns()).toEqual(['Cut(a)', 'Cut(a)', 'Cut(missing)']);
  });

  it('a Cut to the replay input holds its cue for a still’s time, not for the recording’s', async () => {
    const replay = testInput({ key: 'replay', type: 'Replay', duration: 60_100 });
    const h = setup({
      inputs: [replay],
      defaultImageSec: 5,
      cues: [
        cue('a', '0:15', [
          // As the builder made it: the input's data and its duration, the recording's length.
          command('Cut', 'replay', { vmixInputData: replay, savedDurationMs: 60_100 }),
          command('Cut', 'cam'),
        ]),
        cue('b', '0:05', [command('Cut', 'next')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(16_000);
    expect(h.sent.map((s) => `${s.input}@${s.t}`)).toEqual(['replay@0', 'cam@5000', 'next@15100']);
  });

  it('a failing command is logged and the run goes on', async () => {
    const h = setup({
      fail: (fn) => fn === 'Merge',
      cues: [cue('a', '0:01', [command('Merge', 'x'), command('Cut', 'y')])],
    });
    h.engine.toggle();
    await h.clock.advance(100);
    expect(h.fns()).toEqual(['Merge(x)', 'Cut(y)']);
    expect(h.logs).toContain('[PLAYBACK]   ❌ Error: Merge x - Merge failed');
  });

  it.each([
    {
      name: 'a no_cue show channel makes way for the cue’s overlay and comes back after it',
      mode: 'no_cue',
      entry: { channel: 2, inputKey: 'lower' },
      sent: ['In(bug)', 'Out(bug)', 'In(lower)', 'Out(lower)', 'In(bug)'],
    },
    {
      name: 'an always show channel is back once the cue’s overlay on it ends',
      mode: 'always',
      entry: { channel: 2, inputKey: 'lower' },
      sent: ['In(bug)', 'In(lower)', 'Out(lower)', 'In(bug)'],
    },
    {
      name: 'an always show channel that the cue’s overlay shares stays on',
      mode: 'always',
      entry: { channel: 2, inputKey: '' },
      sent: ['In(bug)', 'In(bug)'],
    },
  ])('$name', async ({ mode, entry, sent }) => {
    const h = setup({
      showOverlays: [{ channel: 2, active: true, mode, inputKey: 'bug' }],
      cues: [
        cue('a', '0:05', [], { cueOverlays: [entry] }),
        cue('b', '0:05', [command('Cut', 'cam')]),
      ],
    });
    h.engine.toggle();
    await h.clock.advance(5_200);
    const channel2 = h.fns().filter((f) => f.startsWith('OverlayInput2'));
    expect(channel2.map((f) => f.replace('OverlayInput2', ''))).toEqual(sent);
    // All of it before the next cue.
    expect(h.fns().at(-1)).toBe('Cut(cam)');
  });

  it('a resume leaves a show channel to the cue’s overlay on it, which gives it back at its end', async () => {
    const h = setup({
      showOverlays: [{ channel: 2, active: true, mode: 'always', inputKey: 'bug' }],
      cues: [cue('a', '0:05', [], { cueOverlays: [{ channel: 2, inputKey: 'lower' }] })],
    });
    h.engine.toggle();
    await h.clock.advance(1_000);
    h.engine.toggle(); // pause
    await h.clock.advance(1_000);
    h.engine.toggle(); // resume
    await h.clock.advance(5_000);
    expect(h.fns().filter((f) => f.startsWith('OverlayInput2'))).toEqual([
      'OverlayInput2In(bug)',
      'OverlayInput2In(lower)',
      'OverlayInput2Out(lower)',
      'OverlayInput2In(bug)',
      'OverlayInput2Out(bug)', // the end of the list stops the run
    ]);
  });
});

describe('overlay sends say the state they want, never a toggle', () => {
  // Show channel 4 is on without an input of its own: a toggle sent to it would switch it off.
  const run = () =>
    setup({
      showOverlays: [{ channel: 4, active: true, mode: 'always', inputKey: '' }],
      cues: [
        cue('a', '0:02', [command('Fade', 'long', { savedDurationMs: 10_000 })]),
        cue('b', '0:30', [command('Cut', 'b')], { cueOverlays: [5] as never }),
      ],
    });
  type Run = ReturnType<typeof run>;
  const cases: { name: string; act: (h: Run) => Promise<void>; channel4: string[] }[] = [
    {
      name: 'a resume',
      act: async (h) => {
        h.engine.toggle();
        await h.clock.advance(500);
        h.engine.toggle();
      },
      channel4: ['In'],
    },
    {
      name: 'a jump while paused',
      act: async (h) => {
        h.engine.toggle();
        await h.clock.advance(500);
        h.engine.jumpToCue('b');
      },
      channel4: ['In'],
    },
    {
      name: 'a fresh start from a run paused with its cue’s time used up',
      act: async (h) => {
        await h.clock.advance(3_000);
        h.engine.toggle();
        h.select('b');
        h.engine.toggle();
      },
      channel4: ['In'],
    },
    {
      name: 'a jump while playing, which stops first',
      act: (h: Run) => Promise.resolve(h.engine.jumpToCue('b')),
      channel4: ['In', 'Out', 'In'],
    },
  ];

  it.each(cases)('$name', async ({ act, channel4 }) => {
    const h = run();
    h.engine.toggle();
    await h.clock.advance(500);
    await act(h);
    await h.clock.advance(12_000);
    const fns = h.fns();
    expect(fns.filter((f) => /^OverlayInput\d+$/.test(f))).toEqual([]);
    expect(fns.filter((f) => f.startsWith('OverlayInput4')).map((f) => f.slice(13))).toEqual(
      channel4,
    );
    expect(fns).toContain('OverlayInput5In');
  });
});

describe('restarting the inputs', () => {
  const input = (number: number, type: string, title = `In ${number}`) =>
    testInput({ number, type, title, key: `k${number}` });

  it.each([
    {
      name: 'no inputs',
      inputs: [],
      log: '[PLAYBACK] ⚠️ No vMix inputs available',
      toast: 'timeline.noVmixInputs',
    },
    {
      name: 'none restartable',
      inputs: [input(1, 'Capture'), input(2, 'GT')],
      log: '[PLAYBACK] ⚠️ No videos/PowerPoints found',
      toast: 'timeline.noRestartableInputs',
    },
  ])('warns with $name', async ({ inputs, log, toast }) => {
    const h = setup({ cues: [], inputs });
    await h.engine.restartAllInputs();
    expect(h.restarts).toEqual([]);
    expect(h.logs).toContain(log);
    expect(h.toasts).toContainEqual({ text: toast, level: 'warning' });
  });

  it('restarts exactly the playable types one after another and counts what failed', async () => {
    const h = setup({
      cues: [],
      inputs: [
        input(1, 'Capture'),
        input(2, 'Video', 'Opener.mp4'),
        input(3, 'VideoList', 'Clips'),
        input(4, 'PowerPoint'),
        input(5, 'Photos'),
        input(6, 'Xaml'),
        input(7, 'Browser'),
        input(8, 'VideoDelay'),
      ],
      restartFails: [3],
    });
    await h.engine.restartAllInputs();
    expect(h.restarts).toEqual([2, 3, 4, 5, 6, 7]);
    expect(h.logs).toContain('[PLAYBACK]   ✅ Opener.mp4 (Video)');
    expect(h.logs).toContain('[PLAYBACK]   ❌ Clips: HTTP 500');
    expect(h.logs).toContain('[PLAYBACK] 🔄 Restart: 5 OK, 1 errors');
    expect(h.toasts.at(-1)).toEqual({
      text: 'timeline.inputsRestartedWithErrors {"success":5,"errors":1}',
      level: 'warning',
    });
  });

  it('a start with automatic restart restarts first, a resume and a jump never do', async () => {
    const h = setup({
      autoRestart: true,
      inputs: [input(1, 'Video')],
      cues: [cue('a', '0:10', [command('Cut', 'a')]), cue('b', '0:10', [command('Cut', 'b')])],
    });
    h.engine.toggle();
    await h.clock.advance(400);
    expect(h.restarts).toEqual([1]);
    expect(h.sent).toEqual([]);
    await h.clock.advance(200);
    expect(at(h.sent, 'Cut', 'a')).toEqual([500]);
    h.engine.toggle(); // pause
    h.engine.toggle(); // resume
    h.engine.jumpToCue('b');
    await h.clock.advance(1_000);
    expect(h.restarts).toEqual([1]);
  });
});

describe('MIDI plan actions', () => {
  it('play, next, cue and stop drive the run', async () => {
    const cues = ['a', 'b', 'c'].map((id) => cue(id, '0:30', [command('Cut', id)]));
    const h = setup({ cues });
    const act = async (action: string, param?: string | number) => {
      const done = h.engine.planAction(action, param);
      await h.clock.advance(200);
      await done;
    };
    await act('plan.play');
    await act('plan.play'); // already playing: nothing
    await act('plan.next');
    await act('plan.cue', '1');
    await act('plan.cue', 9); // outside the list: nothing
    await act('plan.stop');
    expect(h.sent.map((s) => s.input)).toEqual(['a', 'b', 'a']);
    expect(h.logs).toContain('[MIDI] plan.cue 1');
    expect(h.engine.getState().playing).toBe(false);
  });
});

describe('the scheduled start', () => {
  it('refuses a time that is not in the future', () => {
    const h = setup({ cues: [cue('a', '0:10')] });
    expect(h.engine.setSchedule(Date.UTC(2027, 0, 2, 19, 0, 0), 'once')).toBe(false);
    expect(h.toasts).toContainEqual({ text: 'timeline.scheduleInFuture', level: 'warning' });
    expect(h.engine.getState().schedule).toBeNull();
  });

  it('a daily schedule starts playback at its time and then waits for the next day', async () => {
    const start = Date.UTC(2027, 0, 2, 20, 0, 0);
    const h = setup({ cues: [cue('a', '0:10', [command('Cut', 'a')])], wallStart: start });
    expect(h.engine.setSchedule(start + 60_000, 'daily')).toBe(true);
    expect(h.logs).toContain(
      '[SCHEDULED] ⏰ Playback scheduled for 2027-01-02T20:01:00.000Z, repeat: daily',
    );
    await h.clock.advance(59_000);
    expect(h.sent).toEqual([]);
    await h.clock.advance(1_100);
    expect(at(h.sent, 'Cut', 'a')).toEqual([60_000]);
    expect(h.engine.getState().schedule).toEqual({
      atMs: start + 60_000 + 86_400_000,
      repeat: 'daily',
    });
    expect(h.engine.getState().awake).toBe(false); // awake is reported by the keeper, not here
  });

  it('a one-off schedule is gone once it fired; cancelling one says so', async () => {
    const start = Date.UTC(2027, 0, 2, 20, 0, 0);
    const h = setup({ cues: [cue('a', '0:10', [command('Cut', 'a')])], wallStart: start });
    h.engine.setSchedule(start + 2_000, 'once');
    await h.clock.advance(2_500);
    expect(h.engine.getState().schedule).toBeNull();
    expect(h.engine.getState().playing).toBe(true);
    h.engine.stop();
    h.engine.setSchedule(start + 60_000, 'hourly');
    h.engine.cancelSchedule();
    await h.clock.advance(120_000);
    expect(h.sent.filter((s) => s.fn === 'Cut')).toHaveLength(1);
    expect(h.toasts).toContainEqual({ text: 'timeline.scheduleCancelled', level: 'info' });
  });
});
