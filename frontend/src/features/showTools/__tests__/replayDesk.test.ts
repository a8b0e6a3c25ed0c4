import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { VmixCommandResult, VmixParams } from '../../../vmix/VmixApiService';
import { ReplayDesk } from '../replayDesk';

interface Sent {
  fn: string;
  params: VmixParams;
  at: number;
}

function setup(options: { recording?: boolean; service?: boolean; failing?: string } = {}) {
  const sent: Sent[] = [];
  const executeCommand = vi.fn(
    (fn: string, params: VmixParams = {}): Promise<VmixCommandResult> => {
      sent.push({ fn, params, at: Date.now() });
      return Promise.resolve(
        fn === options.failing
          ? { success: false, error: 'HTTP 500: Internal Server Error', command: fn, params }
          : { success: true, result: 'ok', command: fn, params },
      );
    },
  );
  const state = { recording: options.recording ?? true };
  const log = vi.fn();
  const refresh = vi.fn();
  const desk = new ReplayDesk({
    service: () => (options.service === false ? undefined : { executeCommand }),
    send: async (fn, params) => {
      const reply = await executeCommand(fn, params);
      if (!reply.success) throw new Error(reply.error);
    },
    recording: () => state.recording,
    log,
    refresh,
  });
  return { desk, sent, state, log, refresh };
}

const fns = (sent: Sent[]) => sent.map((s) => s.fn);

describe('a replay', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it('sends camera, mark and play 80 ms apart, then refreshes 150 ms later', async () => {
    const { desk, sent, log, refresh } = setup();
    const done = desk.replay(3, 10);
    expect(desk.getState().busy).toBe(true);
    await vi.runAllTimersAsync();
    await done;
    expect(sent).toEqual([
      { fn: 'ReplayACamera3', params: {}, at: 0 },
      { fn: 'ReplayMarkInOut', params: { Value: '10' }, at: 80 },
      { fn: 'ReplayPlayLastEventToOutput', params: {}, at: 160 },
    ]);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(Date.now()).toBe(310);
    expect(log.mock.calls).toEqual([['[REPLAY] ▶ Cam 3, last 10s']]);
    expect(desk.getState()).toMatchObject({ busy: false, lastCamera: 3, problem: null });
  });

  it('ignores a second replay while the first is being set up', async () => {
    const { desk, sent } = setup();
    const first = desk.replay(1, 5);
    await vi.advanceTimersByTimeAsync(40);
    await desk.replay(2, 20);
    await vi.runAllTimersAsync();
    await first;
    expect(fns(sent)).toEqual(['ReplayACamera1', 'ReplayMarkInOut', 'ReplayPlayLastEventToOutput']);
    // Once it is done, the next one goes out.
    const third = desk.replay(2, 20);
    await vi.runAllTimersAsync();
    await third;
    expect(fns(sent).slice(3)).toEqual([
      'ReplayACamera2',
      'ReplayMarkInOut',
      'ReplayPlayLastEventToOutput',
    ]);
  });

  it.each([
    [
      'without the vMix client',
      { service: false },
      'noService',
      '[REPLAY] ❌ vMix service not available',
    ],
    [
      'while recording is off',
      { recording: false },
      'notRecording',
      '[REPLAY] ❌ Replay recording is off — start recording first',
    ],
  ])('is refused %s', async (_what, options, kind, line) => {
    const { desk, sent, log, refresh } = setup(options);
    await desk.replay(1, 5);
    await vi.runAllTimersAsync();
    expect(sent).toEqual([]);
    expect(refresh).not.toHaveBeenCalled();
    expect(desk.getState().problem).toEqual({ kind });
    expect(log.mock.calls).toEqual([[line]]);
  });

  it('stops at a step vMix refuses, names it and does not refresh', async () => {
    const { desk, sent, log, refresh } = setup({ failing: 'ReplayMarkInOut' });
    const done = desk.replay(2, 10);
    await vi.runAllTimersAsync();
    await done;
    expect(fns(sent)).toEqual(['ReplayACamera2', 'ReplayMarkInOut']);
    expect(desk.getState()).toMatchObject({
      busy: false,
      problem: { kind: 'failed', fn: 'ReplayMarkInOut' },
    });
    expect(log).toHaveBeenLastCalledWith('[REPLAY] ❌ ReplayMarkInOut failed');
    expect(refresh).not.toHaveBeenCalled();
    // The problem stays shown until the next attempt clears it.
    const again = desk.replay(2, 10);
    expect(desk.getState().problem).toBeNull();
    await vi.runAllTimersAsync();
    await again;
  });

  it('replays the last camera used, camera 1 before any', async () => {
    const { desk, sent } = setup();
    const first = desk.replayLast(5);
    await vi.runAllTimersAsync();
    await first;
    const second = desk.replay(4, 10);
    await vi.runAllTimersAsync();
    await second;
    const third = desk.replayLast(20);
    await vi.runAllTimersAsync();
    await third;
    const cameras = sent.filter((s) => s.fn.startsWith('ReplayACamera')).map((s) => s.fn);
    expect(cameras).toEqual(['ReplayACamera1', 'ReplayACamera4', 'ReplayACamera4']);
    expect(sent.at(-2)?.params).toEqual({ Value: '20' });
  });
});

describe('the record switch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts recording with one click and refreshes 150 ms later', async () => {
    const { desk, sent, log, refresh } = setup({ recording: false });
    await desk.pressRecord();
    expect(fns(sent)).toEqual(['ReplayStartRecording']);
    expect(log).toHaveBeenCalledWith('[REPLAY] ⏺ Recording start');
    await vi.advanceTimersByTimeAsync(149);
    expect(refresh).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('stops recording only on a second click within 4 s', async () => {
    const { desk, sent, log } = setup({ recording: true });
    await desk.pressRecord();
    expect(desk.getState().stopArmed).toBe(true);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(3900);
    await desk.pressRecord();
    expect(fns(sent)).toEqual(['ReplayStopRecording']);
    expect(log).toHaveBeenCalledWith('[REPLAY] ⏹ Recording stop');
    expect(desk.getState().stopArmed).toBe(false);
  });

  it('must be armed again once the 4 s have passed', async () => {
    const { desk, sent } = setup({ recording: true });
    await desk.pressRecord();
    await vi.advanceTimersByTimeAsync(4000);
    expect(desk.getState().stopArmed).toBe(false);
    await desk.pressRecord();
    expect(sent).toEqual([]);
    expect(desk.getState().stopArmed).toBe(true);
    await desk.pressRecord();
    expect(fns(sent)).toEqual(['ReplayStopRecording']);
  });

  it('shows a refused stop of the events', async () => {
    const { desk, log } = setup({ failing: 'ReplayStopEvents' });
    await desk.stopEvents();
    expect(log.mock.calls).toEqual([['[REPLAY] ■ Stop'], ['[REPLAY] ❌ ReplayStopEvents failed']]);
    expect(desk.getState().problem).toEqual({ kind: 'failed', fn: 'ReplayStopEvents' });
  });
});
