import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LetVizCommand } from '../../model/plan';
import { legacyButton, textLinkCommand } from '../buttons';
import type { ExecCommand, QuickAction } from '../executor';
import { quickActionsFor } from '../quickActions';
import { input, rig, type RigOptions } from './fakeRoads';

const wall = (extra: Partial<LetVizCommand>): LetVizCommand => ({
  id: 'lv1',
  name: 'Wall red',
  command: 'scene',
  params: { level: 5, mode: 'hard' },
  description: '',
  category: 'scenes',
  apiCall: '',
  created: '',
  ...extra,
});
const cam: ExecCommand = { name: 'Cam 2', vmixCommand: 'Cut', vmixInput: 'cam-key', params: {} };

async function settle<T>(work: Promise<T>): Promise<T> {
  await vi.runAllTimersAsync();
  return work;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('firing a row button', () => {
  interface Case {
    name: string;
    item: ExecCommand | LetVizCommand;
    rig?: RigOptions;
    sends: unknown[];
    toasts: unknown[];
  }
  const cases: Case[] = [
    {
      name: 'a command: sent, "<name> executed" at the bottom right',
      item: cam,
      sends: [['service', 'Cut', { Input: 'cam-key' }]],
      toasts: [['Cam 2 executed', 'success', undefined, 'bottom-right']],
    },
    {
      name: 'a failing command: the executor toast and the button toast',
      item: cam,
      rig: { failing: { Cut: 'HTTP 500: Internal Server Error' } },
      sends: [['service', 'Cut', { Input: 'cam-key' }]],
      toasts: [
        [
          'vMix Command failed: HTTP 500: Internal Server Error',
          'error',
          undefined,
          'bottom-right',
        ],
        ['vMix: Cam 2 Command failed', 'error', undefined, 'bottom-right'],
      ],
    },
    // vMix says why it refused; the operator reads that, whichever road the send took.
    ...[
      { road: 'the page client', service: true },
      { road: 'the backend', service: false },
    ].map(({ road, service }) => ({
      name: `a command vMix refused through ${road}: its answer in the toast`,
      item: cam,
      rig: { service, refusing: { Cut: 'Input not found: cam-key' } },
      sends: [[service ? 'service' : 'backend', 'Cut', { Input: 'cam-key' }]],
      toasts: [
        ['vMix Command failed: Input not found: cam-key', 'error', undefined, 'bottom-right'],
        ['vMix: Cam 2 Command failed', 'error', undefined, 'bottom-right'],
      ],
    })),
    // vMix may have cut after all: neither road calls that failed, and neither sends it again.
    ...[
      { road: 'the page client', service: true, error: 'vMix nicht erreichbar (Timeout 5000ms)' },
      {
        road: 'the backend',
        service: false,
        error: 'Operation timed out after 5001 milliseconds with 0 bytes received',
      },
    ].map(({ road, service, error }) => ({
      name: `a send ${road} timed out: "may still have carried it out", sent once`,
      item: cam,
      rig: { service, failing: { Cut: error } },
      sends: [[service ? 'service' : 'backend', 'Cut', { Input: 'cam-key' }]],
      toasts: [
        [
          'vMix did not answer Cam 2 within 5 s — it may still have carried it out. Not sent again.',
          'warning',
          undefined,
          'bottom-right',
        ],
      ],
    })),
    {
      name: 'a backend send that could not connect in time stays a failure',
      item: cam,
      rig: {
        service: false,
        failing: { Cut: 'Connection timed out after 5001 milliseconds' },
      },
      sends: [['backend', 'Cut', { Input: 'cam-key' }]],
      toasts: [
        [
          'vMix Command failed: Connection timed out after 5001 milliseconds',
          'error',
          undefined,
          'bottom-right',
        ],
        ['vMix: Cam 2 Command failed', 'error', undefined, 'bottom-right'],
      ],
    },
    {
      name: 'mock mode: the mock toast only, nothing sent',
      item: cam,
      rig: { mock: true },
      sends: [],
      toasts: [['🎭 Mock mode — not sent to vMix: Cam 2', 'info', 1800, 'bottom-right']],
    },
    {
      name: 'mock mode: an HTTP request goes out, without the "executed" toast',
      item: { name: 'Lights', vmixCommand: 'HTTPRequest', apiCall: 'http://lights/go' },
      rig: { mock: true },
      sends: [['http', 'GET', { url: 'http://lights/go', body: '', contentType: '' }]],
      toasts: [],
    },
    {
      name: 'a text label: nothing sent, and no "executed" toast',
      item: { name: 'Block B', vmixCommand: 'TextLabel', isTextLabel: true },
      sends: [],
      toasts: [],
    },
    {
      name: 'an LED-wall command by its /api/ call: to the wall with a copy of its params',
      item: wall({ apiCall: '/api/scenes/1' }),
      sends: [['letviz', '/api/scenes/1', { level: '5', mode: 'hard' }]],
      toasts: [['LetViz: Wall red', 'success', undefined, 'bottom-right']],
    },
    {
      name: 'an LED-wall command by the "/" in its command, failing',
      item: wall({ command: 'scene/blackout', apiCall: 'x' }),
      rig: { failing: { LetViz: 'LetViz disabled' } },
      sends: [['letviz', 'x', { level: '5', mode: 'hard' }]],
      toasts: [['LetViz: Wall red Command failed', 'error', undefined, 'bottom-right']],
    },
    {
      name: 'a vMix command whose apiCall looks like the wall still goes to vMix',
      item: { ...cam, apiCall: '/api/?Function=Cut' },
      sends: [['service', 'Cut', { Input: 'cam-key' }]],
      toasts: [['Cam 2 executed', 'success', undefined, 'bottom-right']],
    },
  ];

  it.each(cases)('$name', async ({ item, rig: options, sends, toasts }) => {
    const r = rig(options);
    await expect(settle(r.executor.fire(item))).resolves.toBeUndefined();
    expect(r.trail()).toEqual(sends);
    expect(r.notify.mock.calls).toEqual(toasts);
  });

  it('a line break alerts and sends nothing', async () => {
    const r = rig();
    await settle(r.executor.fire({ name: '—', vmixCommand: 'LineBreak', isLineBreak: true }));
    expect(r.alert).toHaveBeenCalledWith(
      '📄 Line Break is for visual organization only and cannot be executed',
    );
    expect(r.sent).toEqual([]);
    expect(r.notify).not.toHaveBeenCalled();
  });

  it('the cue editor places its toasts top right', async () => {
    const r = rig();
    await settle(r.executor.fire(cam, { placement: 'right' }));
    expect(r.notify).toHaveBeenCalledWith('Cam 2 executed', 'success', undefined, 'right');
  });

  it('legacy buttons and text links run their commands', async () => {
    const inputs = [input(4, 'key-4', { title: 'Studio' })];
    const r = rig({ service: false, inputs });
    const cue = { id: 'c1', vmix_effect: 'fade', vmix_input: 'Studio' };
    await settle(r.executor.fire(legacyButton(cue, inputs, [])!.command));
    await settle(r.executor.fire(textLinkCommand({ id: 't1', text: 'Guest', inputNumber: 9 })));
    expect(r.trail()).toEqual([
      ['backend', 'Fade', { Input: 'key-4' }],
      ['backend', 'PreviewInput', { Input: '9' }],
    ]);
    expect(r.notify.mock.calls.map(([text]) => text)).toEqual([
      'fade executed',
      'Text Link: Guest executed',
    ]);
  });
});

describe('thumbnail quick actions', () => {
  it.each<[string, QuickAction, ExecCommand, unknown[], unknown[]]>([
    [
      'the input key first, through the page client when there is one',
      'Restart',
      { inputKey: 'k1', vmixInput: 'x', inputTitle: 'Opener' },
      [['service', 'Restart', { Input: 'k1' }]],
      ['🔄 Restart → Opener', 'success', 1500, 'bottom-right'],
    ],
    [
      "then the input snapshot's key, titled from the input list",
      'NextItem',
      { vmixInputData: { key: 'list-key' }, vmixInput: 'x' },
      [['service', 'NextItem', { Input: 'list-key' }]],
      ['⏭️ Next Item → Title 7', 'success', 1500, 'bottom-right'],
    ],
    [
      'then vmixInput',
      'PlayPause',
      { vmixInput: '12' },
      [['service', 'PlayPause', { Input: '12' }]],
      ['⏯️ Play/Pause → 12', 'success', 1500, 'bottom-right'],
    ],
    [
      'no input: a warning, nothing sent',
      'PreviousItem',
      { vmixCommand: 'Cut' },
      [],
      ['No input for action', 'warning', undefined, 'bottom-right'],
    ],
  ])('%s', async (_name, fn, command, sends, toast) => {
    const r = rig({ mock: true, inputs: [input(7, 'list-key', { type: 'VideoList' })] });
    await settle(r.executor.quickAction(fn, command));
    expect(r.trail()).toEqual(sends);
    expect(r.notify.mock.calls).toEqual([toast]);
  });

  it('a failure says "<fn> fehlgeschlagen" and logs why', async () => {
    const r = rig({ failing: { Restart: 'vMix nicht erreichbar' } });
    await settle(r.executor.quickAction('Restart', { inputKey: 'k1' }));
    expect(r.notify.mock.calls).toEqual([
      ['Restart fehlgeschlagen', 'error', undefined, 'bottom-right'],
    ]);
    expect(r.logs).toEqual(['Quick action Restart on k1 failed: vMix nicht erreichbar']);
  });

  it('a late answer says vMix may have carried it out, and is not sent again', async () => {
    const r = rig({
      failing: { PlayPause: 'Operation timed out after 5000 milliseconds with 0 bytes received' },
    });
    await settle(r.executor.quickAction('PlayPause', { inputKey: 'k1' }));
    expect(r.trail()).toEqual([['service', 'PlayPause', { Input: 'k1' }]]);
    expect(r.notify.mock.calls).toEqual([
      [
        'vMix did not answer PlayPause within 5 s — it may still have carried it out. Not sent again.',
        'warning',
        undefined,
        'bottom-right',
      ],
    ]);
  });

  it.each<[string, ExecCommand, readonly QuickAction[]]>([
    ['a camera', { vmixCommand: 'Cut', vmixInput: 'cam' }, ['Restart', 'PlayPause']],
    [
      'an input that is a video list',
      { vmixCommand: 'Cut', inputKey: 'list-key' },
      ['PreviousItem', 'NextItem', 'Restart', 'PlayPause'],
    ],
    [
      'a list form on an unknown input',
      { vmixCommand: 'NextItemVideoList', vmixInput: 'gone' },
      ['PreviousItem', 'NextItem', 'Restart', 'PlayPause'],
    ],
  ])('%s offers %j', (_name, command, actions) => {
    expect(quickActionsFor(command, [input(7, 'list-key', { type: 'VideoList' })])).toEqual(
      actions,
    );
  });
});
