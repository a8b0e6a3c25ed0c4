import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { VmixCommandResult } from '../../vmix/VmixApiService';
import type { ExecCommand } from '../executor';
import { input, rig, type RigOptions } from './fakeRoads';

const CAM = input(2, 'cam-key');
const LIST = input(7, 'list-key', { type: 'VideoList' });
const fadeAndBusA: RigOptions['config'] = {
  audio_fade_enabled: true,
  audio_fade_volume: 100,
  audio_fade_duration: 1000,
  audio_bus_enabled: true,
  audio_bus_default: 'A',
};
const cut = (extra: ExecCommand = {}): ExecCommand => ({
  name: 'Cam 2',
  vmixCommand: 'Cut',
  vmixInput: 'cam-key',
  apiCall: 'Function=Cut&Input=cam-key',
  params: {},
  ...extra,
});

/** Runs the command to its end with fake timers; the rejection, if any, as its message. */
async function run(r: ReturnType<typeof rig>, command: ExecCommand) {
  const done = r.executor.execute(command).then(
    (result) => ({ result, error: undefined }),
    (error: Error) => ({ result: undefined, error: error.message }),
  );
  await vi.runAllTimersAsync();
  return done;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** An input whose name has blanks, with a stored apiCall written before values were encoded. */
const interview: ExecCommand = {
  vmixCommand: 'SetText',
  vmixInput: 'Clips - Interview.mp4',
  params: { Value: 'Hello World' },
  apiCall: 'Function=SetText&Input=Clips - Interview.mp4&Value=Hello%20World',
};

describe('executeVmixCommand: what reaches vMix, in order', () => {
  interface Case {
    name: string;
    command: ExecCommand;
    rig?: RigOptions;
    sends: unknown[];
    error?: string;
  }
  const cases: Case[] = [
    {
      name: 'SelectIndex with a transition: the item, then the transition',
      command: {
        vmixCommand: 'SelectIndex',
        vmixInput: 'list-key',
        params: { Value: '3', Transition: 'Fade' },
      },
      rig: { inputs: [LIST] },
      sends: [
        ['service', 'SelectIndex', { Input: 'list-key', Value: '3' }],
        ['service', 'Fade', { Input: 'list-key' }],
      ],
    },
    {
      name: 'a Cut to an input off program: pre-zero, Cut, fade, bus',
      command: cut(),
      rig: { config: fadeAndBusA, inputs: [CAM], program: ['1'] },
      sends: [
        ['service', 'SetVolume', { Input: 'cam-key', Value: '0' }],
        ['service', 'Cut', { Input: 'cam-key' }],
        ['service', 'SetVolumeFade', { Input: 'cam-key', Value: '100,1000' }],
        ['service', 'AudioBusOn', { Input: 'cam-key', Value: 'A' }],
      ],
    },
    {
      name: 'the same Cut to the input on program: no pre-zero',
      command: cut(),
      rig: { config: fadeAndBusA, inputs: [CAM], program: ['2'] },
      sends: [
        ['service', 'Cut', { Input: 'cam-key' }],
        ['service', 'SetVolumeFade', { Input: 'cam-key', Value: '100,1000' }],
        ['service', 'AudioBusOn', { Input: 'cam-key', Value: 'A' }],
      ],
    },
    {
      name: 'no tally yet: the input list says it is active, so no pre-zero',
      command: cut(),
      rig: { config: fadeAndBusA, inputs: [input(2, 'cam-key', { isActive: true })] },
      sends: [
        ['service', 'Cut', { Input: 'cam-key' }],
        ['service', 'SetVolumeFade', { Input: 'cam-key', Value: '100,1000' }],
        ['service', 'AudioBusOn', { Input: 'cam-key', Value: 'A' }],
      ],
    },
    {
      name: "the client's last read wins over the view's list for the on-program test",
      command: cut({ audioBus: { enabled: false } }),
      rig: {
        config: fadeAndBusA,
        inputs: [CAM],
        lastInputs: [input(5, 'cam-key')],
        program: ['5'],
      },
      sends: [
        ['service', 'Cut', { Input: 'cam-key' }],
        ['service', 'SetVolumeFade', { Input: 'cam-key', Value: '100,1000' }],
      ],
    },
    {
      name: 'audioFade.enabled false never fades, whatever the settings',
      command: cut({ audioFade: { enabled: false }, audioBus: { enabled: false } }),
      rig: { config: fadeAndBusA, inputs: [CAM], program: ['1'] },
      sends: [['service', 'Cut', { Input: 'cam-key' }]],
    },
    {
      name: "the command's own fade of 0 ms sets the volume, also on a non-transition",
      command: {
        vmixCommand: 'PlayPause',
        vmixInput: 'x',
        vmixInputData: { key: 'cam-key' },
        audioFade: { enabled: true, volume: 80, duration: 0 },
        audioBus: { enabled: true },
      },
      rig: { inputs: [CAM], program: ['1'] },
      sends: [
        ['service', 'PlayPause', { Input: 'x' }],
        ['service', 'SetVolume', { Input: 'cam-key', Value: '80' }],
        ['service', 'AudioBusOn', { Input: 'cam-key', Value: 'M' }],
      ],
    },
    {
      name: 'a non-transition ignores the settings',
      command: { vmixCommand: 'PlayPause', vmixInput: 'cam-key' },
      rig: { config: fadeAndBusA, inputs: [CAM], program: ['1'] },
      sends: [['service', 'PlayPause', { Input: 'cam-key' }]],
    },
    {
      name: 'SelectIndex counts as a transition only with one',
      command: {
        vmixCommand: 'SelectIndex',
        vmixInput: 'list-key',
        params: { Value: '2', Transition: 'Cut' },
        audioBus: { enabled: false },
      },
      rig: { config: fadeAndBusA, inputs: [LIST], program: ['1'] },
      sends: [
        ['service', 'SetVolume', { Input: 'list-key', Value: '0' }],
        ['service', 'SelectIndex', { Input: 'list-key', Value: '2' }],
        ['service', 'Cut', { Input: 'list-key' }],
        ['service', 'SetVolumeFade', { Input: 'list-key', Value: '100,1000' }],
      ],
    },
    {
      name: 'a failing dispatch after pre-zero gives the volume back',
      command: cut(),
      rig: { config: fadeAndBusA, inputs: [CAM], failing: { Cut: 'HTTP 500: Internal' } },
      sends: [
        ['service', 'SetVolume', { Input: 'cam-key', Value: '0' }],
        ['service', 'Cut', { Input: 'cam-key' }],
        ['service', 'SetVolume', { Input: 'cam-key', Value: '100' }],
      ],
      error: 'HTTP 500: Internal',
    },
    {
      name: 'mock mode sends nothing, not even the audio',
      command: cut(),
      rig: { mock: true, config: fadeAndBusA, inputs: [CAM] },
      sends: [],
    },
    {
      name: 'mock mode still sends an HTTP request, with its body for POST',
      command: {
        vmixCommand: 'HTTPRequest',
        params: { Url: 'http://lights/go', Method: 'post', Body: '{"a":1}', ContentType: 'x/y' },
      },
      rig: { mock: true },
      sends: [['http', 'POST', { url: 'http://lights/go', body: '{"a":1}', contentType: 'x/y' }]],
    },
    {
      name: 'an HTTP GET takes its URL from apiCall and drops the body',
      command: { vmixCommand: 'HTTPRequest', apiCall: 'http://a/b', params: { Body: 'x' } },
      sends: [['http', 'GET', { url: 'http://a/b', body: '', contentType: '' }]],
    },
    {
      name: 'an HTTP request without URL fails',
      command: { vmixCommand: 'HTTPRequest', params: {} },
      sends: [],
      error: 'HTTPRequest ohne URL',
    },
    {
      name: 'SelectVideoList sends its transition, Cut by default',
      command: { vmixCommand: 'SelectVideoList', vmixInput: 'list-key', params: {} },
      sends: [['service', 'Cut', { Input: 'list-key' }]],
    },
    {
      name: 'SelectVideoList without input fails in German',
      command: { vmixCommand: 'SelectVideoList', params: { Transition: 'Fade' } },
      sends: [],
      error: 'SelectVideoList ohne Input',
    },
    {
      name: 'PreviousItemVideoList becomes PreviousItem, through the backend without a client',
      command: { vmixCommand: 'PreviousItemVideoList', vmixInput: 'list-key' },
      rig: { service: false },
      sends: [['backend', 'PreviousItem', { Input: 'list-key' }]],
    },
    {
      name: 'NextItemVideoList without input fails in German',
      command: { vmixCommand: 'NextItemVideoList' },
      sends: [],
      error: 'NextItem ohne Input',
    },
    {
      name: 'a failed SelectIndex without error text names the step, and stops',
      command: {
        vmixCommand: 'SelectIndex',
        vmixInput: 'list-key',
        params: { Transition: 'Fade' },
      },
      rig: { failing: { SelectIndex: '' } },
      sends: [['service', 'SelectIndex', { Input: 'list-key', Value: '1' }]],
      error: 'SelectIndex failed',
    },
    {
      name: "the client gets the params with the command's input instead of theirs",
      command: {
        vmixCommand: 'SetText',
        vmixInput: 'title-key',
        params: { Input: 'stale', SelectedName: 'Headline.Text', Value: 'Hi & bye', Gone: null },
      },
      sends: [
        [
          'service',
          'SetText',
          { Input: 'title-key', SelectedName: 'Headline.Text', Value: 'Hi & bye' },
        ],
      ],
    },
    {
      name: 'without a client: the same function and params as the client gets',
      command: { vmixCommand: 'Cut', vmixInput: 'cam-key', params: { Duration: '500' } },
      rig: { service: false },
      sends: [['backend', 'Cut', { Duration: '500', Input: 'cam-key' }]],
    },
    {
      name: 'the client gets plain values, whatever the stored apiCall says',
      command: interview,
      sends: [['service', 'SetText', { Value: 'Hello World', Input: 'Clips - Interview.mp4' }]],
    },
    {
      name: 'the backend gets them percent-encoded once (it refuses blanks in a URL)',
      command: interview,
      rig: { service: false },
      sends: [
        ['backend', 'SetText', { Value: 'Hello%20World', Input: 'Clips%20-%20Interview.mp4' }],
      ],
    },
    {
      name: 'a line break is never sent',
      command: { vmixCommand: 'LineBreak', isLineBreak: true },
      sends: [],
    },
  ];

  it.each(cases)('$name', async ({ command, rig: options, sends, error }) => {
    const r = rig(options);
    const outcome = await run(r, command);
    expect(r.trail()).toEqual(sends);
    expect(outcome.error).toBe(error);
    if (error) {
      expect(r.notify).toHaveBeenCalledWith(
        `vMix Command failed: ${error}`,
        'error',
        undefined,
        'left',
      );
    } else {
      expect(r.notify).not.toHaveBeenCalledWith(expect.anything(), 'error', undefined, 'left');
    }
  });

  it('waits 80 ms between the item and its transition', async () => {
    const r = rig();
    await run(r, {
      vmixCommand: 'SelectIndex',
      vmixInput: 'list-key',
      params: { Value: '3', Transition: 'Fade' },
    });
    const [select, fade] = r.sent;
    expect(fade!.at - select!.at).toBe(80);
  });

  it('names the road it took and refreshes, not forced, after the client sent', async () => {
    const r = rig();
    expect((await run(r, cut())).result).toMatchObject({ success: true, method: 'service' });
    expect(r.refresh).toHaveBeenCalledWith(false);

    const http = rig({ mock: true });
    expect((await run(http, { vmixCommand: 'HTTPRequest', apiCall: 'http://a' })).result).toEqual({
      success: true,
      method: 'http',
      status: 200,
    });

    const backend = rig({ service: false });
    expect((await run(backend, cut())).result).toEqual({ success: true, method: 'backend' });
    expect(backend.refresh).not.toHaveBeenCalled();
  });

  it('shows the mock toast for 1800 ms with the name, else the function', async () => {
    const r = rig({ mock: true });
    expect((await run(r, cut())).result).toEqual({ success: true, method: 'mock' });
    await run(r, { vmixCommand: 'Fade', vmixInput: 'cam-key' });
    expect(r.notify.mock.calls).toEqual([
      ['🎭 Mock mode — not sent to vMix: Cam 2', 'info', 1800, 'left'],
      ['🎭 Mock mode — not sent to vMix: Fade', 'info', 1800, 'left'],
    ]);
  });

  it('logs the audio steps that failed and still runs the command', async () => {
    const r = rig({
      config: fadeAndBusA,
      failing: { SetVolume: 'busy', SetVolumeFade: 'no fade', AudioBusOn: 'no bus' },
    });
    const outcome = await run(r, cut());
    expect(outcome.error).toBeUndefined();
    expect(r.trail().map(([, fn]) => fn)).toEqual([
      'SetVolume',
      'Cut',
      'SetVolumeFade',
      'AudioBusOn',
    ]);
    expect(r.logs).toEqual([
      'Audio pre-fade error: busy',
      'Audio fade error: no fade',
      'Audio bus error: no bus',
    ]);
  });

  it('a failed pre-zero is not undone when the dispatch fails', async () => {
    const r = rig({ config: fadeAndBusA, failing: { SetVolume: 'busy', Cut: 'gone' } });
    expect((await run(r, cut())).error).toBe('gone');
    expect(r.trail().map(([, fn]) => fn)).toEqual(['SetVolume', 'Cut']);
  });

  it('reads the newest state at every run', async () => {
    const r = rig({ config: fadeAndBusA, inputs: [CAM], program: ['1'] });
    r.tally.update({ 'Input:2': '1' }, true); // the cut before made it live
    r.state.config = { ...r.state.config, audio_bus_enabled: false };
    await run(r, cut());
    expect(r.trail().map(([, fn]) => fn)).toEqual(['Cut', 'SetVolumeFade']);
    r.state.mock = true;
    await run(r, cut());
    expect(r.sent).toHaveLength(2);
  });

  it('sends a command fired by hand at once, while another waits for vMix', async () => {
    const r = rig();
    let answer: (value: VmixCommandResult) => void = () => undefined;
    r.executeCommand.mockImplementationOnce(
      (fn, params = {}) =>
        new Promise((resolve) => {
          r.sent.push({ road: 'service', fn, params, at: Date.now() });
          answer = resolve;
        }),
    );
    const slow = r.executor.execute({ vmixCommand: 'Restart', vmixInput: 'list-key' });
    const quick = r.executor.execute(cut());
    await vi.advanceTimersByTimeAsync(0);
    expect(r.trail().map(([, fn]) => fn)).toEqual(['Restart', 'Cut']);
    await expect(quick).resolves.toMatchObject({ success: true });
    answer({ success: true, result: '', command: 'Restart', params: {} });
    await expect(slow).resolves.toMatchObject({ success: true });
  });
});

describe('every send to vMix is timed, however it was fired', () => {
  type Act = 'execute' | 'fire' | 'rawSend' | 'quickAction' | 'http';
  it.each<{ name: string; options: RigOptions; act: Act; timed: number }>([
    { name: 'a command through the page’s client', options: {}, act: 'execute', timed: 1 },
    {
      name: 'a command through the backend',
      options: { service: false },
      act: 'execute',
      timed: 1,
    },
    { name: 'a button', options: {}, act: 'fire', timed: 1 },
    { name: 'a raw send', options: {}, act: 'rawSend', timed: 1 },
    { name: 'a quick action', options: {}, act: 'quickAction', timed: 1 },
    {
      name: 'a Cut with its audio: pre-zero, fade and bus',
      options: { config: fadeAndBusA, inputs: [CAM] },
      act: 'execute',
      timed: 4,
    },
    {
      name: 'a command in mock mode: nothing reaches vMix',
      options: { mock: true },
      act: 'execute',
      timed: 0,
    },
    { name: 'an HTTP request: not vMix', options: {}, act: 'http', timed: 0 },
  ])('$name: $timed', async ({ options, act, timed }) => {
    const r = rig(options);
    const sent = {
      execute: () => r.executor.execute(cut()),
      fire: () => r.executor.fire({ ...cut(), id: 'c' }),
      rawSend: () => r.executor.rawSend('Cut', { Input: 'cam-key' }),
      quickAction: () => r.executor.quickAction('Restart', { ...cut(), id: 'c' }),
      http: () =>
        r.executor.execute({ vmixCommand: 'HTTPRequest', params: { Url: 'http://127.0.0.1/x' } }),
    }[act]();
    await vi.runAllTimersAsync();
    await sent;
    expect(r.timed.count).toBe(timed);
  });
});

describe('a Stop stored by an older plan', () => {
  // vMix has no Stop for an input: it would answer 500 on air.
  const stop: ExecCommand = {
    name: '⏹️ Stop: Clip',
    vmixCommand: 'Stop',
    vmixInput: 'clip-key',
    apiCall: 'Function=Stop&Input=clip-key',
    params: {},
  };

  it('fires Pause on every road and says so once in the log', async () => {
    const r = rig();
    await run(r, stop);
    // A member of a transport group, pressed on its row.
    const member = { ...stop, name: '⏹️ Stop', isMultiTransport: true };
    await settleFire(r, member);
    r.state.service = false;
    await run(r, stop);
    await run(r, { ...stop, apiCall: '' });
    expect(r.trail()).toEqual([
      ['service', 'Pause', { Input: 'clip-key' }],
      ['service', 'Pause', { Input: 'clip-key' }],
      ['backend', 'Pause', { Input: 'clip-key' }],
      ['backend', 'Pause', { Input: 'clip-key' }],
    ]);
    expect(r.logs).toEqual([expect.stringMatching(/"⏹️ Stop: Clip".*Stop.*Pause/)]);
    expect(r.notify).not.toHaveBeenCalledWith(expect.anything(), 'error', undefined, 'left');
  });
});

async function settleFire(r: ReturnType<typeof rig>, command: ExecCommand) {
  const done = r.executor.fire(command);
  await vi.runAllTimersAsync();
  await done;
}
