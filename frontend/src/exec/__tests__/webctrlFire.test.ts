import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { VmixCommand } from '../../model/plan';
import type { WebCtrlFire } from '../../model/remote';
import { ActionRegistry, type WebCtrlAction } from '../../remote/actionRegistry';
import { asPageBridge } from '../../testing/pageBridge';
import { sendVmixFunction } from '../../vmix/send';
import type { VmixCommandResult, VmixParams } from '../../vmix/VmixApiService';
import { handleWebctrlFire, volumeLevel } from '../webctrlFire';

const command = {
  id: 'cmd1',
  name: 'Clip',
  vmixCommand: 'Cut',
  vmixInput: 'fallback-key',
  vmixInputData: { key: 'clip-key' },
} as VmixCommand;

function setup(actions: Record<string, WebCtrlAction>, options: { service?: boolean } = {}) {
  const sent: Array<[string, VmixParams, number]> = [];
  const backend: Array<[string, VmixParams]> = [];
  const call = vi.fn((name: string, ...args: unknown[]) => {
    if (name === 'SendVmixCommand') backend.push([args[1] as string, args[2] as VmixParams]);
    return Promise.resolve(null);
  });
  const failing = new Set<string>();
  const executeCommand = vi.fn((fn: string, params: VmixParams = {}) => {
    sent.push([fn, params, Date.now()]);
    const failed = failing.has(`${fn}:${String(params.Input)}`) || failing.has(fn);
    return Promise.resolve<VmixCommandResult>(
      failed
        ? { success: false, error: 'HTTP 500: Internal', command: fn, params }
        : { success: true, result: 'ok', command: fn, params },
    );
  });
  const registry = new ActionRegistry();
  registry.replace(actions);
  const execute = vi.fn(() =>
    Promise.resolve({ success: true as const, method: 'service' as const }),
  );
  const refresh = vi.fn((_force?: boolean) => Promise.resolve());
  const log = vi.fn<(line: string) => void>();
  const fire = async (press: WebCtrlFire) => {
    const done = handleWebctrlFire(press, {
      actions: registry,
      executor: {
        execute,
        rawSend: async (fn, params) => {
          const service = options.service === false ? undefined : { executeCommand };
          await sendVmixFunction({ service, bridge: asPageBridge({ call }) }, fn, params);
        },
      },
      refresh,
      log,
    });
    await vi.runAllTimersAsync();
    await done;
  };
  return { fire, sent, backend, failing, execute, refresh, log, registry };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('webctrl-fire', () => {
  it.each([
    [130, 100],
    [-3, 0],
    [42.6, 43],
    [undefined, 100],
    ['50', 100],
  ])('a volume press of %j sets every key of the group to %d', async (value, level) => {
    const { fire, sent } = setup({ b1: { kind: 'volume', keys: ['a', 'b'] } });
    await fire({ buttonId: 'b1', value: value as number | undefined });
    expect(sent.map(([fn, params]) => [fn, params])).toEqual([
      ['SetVolume', { Input: 'a', Value: String(level) }],
      ['SetVolume', { Input: 'b', Value: String(level) }],
    ]);
    expect(volumeLevel(value)).toBe(level);
  });

  it('a member that fails does not keep the others from their level; the failure is logged', async () => {
    const { fire, sent, failing, log } = setup({ b1: { kind: 'volume', keys: ['a', 'b'] } });
    failing.add('SetVolume:a');
    await fire({ buttonId: 'b1', value: 20 });
    expect(sent.map(([, params]) => params.Input)).toEqual(['a', 'b']);
    expect(log).toHaveBeenCalledWith('webctrl-fire failed: b1: a: HTTP 500: Internal');
  });

  it.each<[string, WebCtrlFire, unknown[], number]>([
    [
      'alt "restart" restarts the input',
      { buttonId: 'b1', alt: 'restart' },
      [['Restart', { Input: 'clip-key' }]],
      0,
    ],
    [
      'any other alt plays or pauses it',
      { buttonId: 'b1', alt: 'hold' },
      [['PlayPause', { Input: 'clip-key' }]],
      0,
    ],
    ['a plain press runs the command through the executor', { buttonId: 'b1' }, [], 1],
    ['an unknown id is ignored', { buttonId: 'b9' }, [], 0],
  ])('%s', async (_name, press, sends, executed) => {
    const { fire, sent, execute } = setup({ b1: { kind: 'command', command } });
    await fire(press);
    expect(sent.map(([fn, params]) => [fn, params])).toEqual(sends);
    expect(execute).toHaveBeenCalledTimes(executed);
    if (executed) expect(execute).toHaveBeenCalledWith(command);
  });

  it('an alt press without the page client restarts the input through the backend; without an input, nowhere', async () => {
    const offline = setup({ b1: { kind: 'command', command } }, { service: false });
    await offline.fire({ buttonId: 'b1', alt: 'restart' });
    expect(offline.backend).toEqual([['Restart', { Input: 'clip-key' }]]);
    expect(offline.execute).not.toHaveBeenCalled();

    const bare = { ...command, vmixInput: '', vmixInputData: undefined } as VmixCommand;
    const noInput = setup({ b1: { kind: 'command', command: bare } });
    await noInput.fire({ buttonId: 'b1', alt: 'restart' });
    expect(noInput.sent).toEqual([]);
    expect(noInput.execute).not.toHaveBeenCalled();
  });

  it.each([
    [true, 'restart', true, ['Restart']],
    [true, 'hold', true, ['PlayPause']],
    [false, 'hold', true, ['PlayPause']],
    [true, 'restart', false, []],
    [false, 'restart', false, []],
    [false, 'hold', false, []],
  ])(
    'an alt press (page client %s, alt %j, input %s) runs its own function or nothing, never the main command',
    async (service, alt, withInput, functions) => {
      const target = withInput
        ? command
        : ({ ...command, vmixInput: '', vmixInputData: undefined } as VmixCommand);
      const s = setup({ b1: { kind: 'command', command: target } }, { service });
      await s.fire({ buttonId: 'b1', alt });
      expect([...s.sent, ...s.backend].map(([fn]) => fn)).toEqual(functions);
      expect(s.execute).not.toHaveBeenCalled();
    },
  );

  it('a replay sequence waits its delays and refreshes, forced, 150 ms after the last step', async () => {
    const { fire, sent, refresh } = setup({
      b1: {
        kind: 'sequence',
        steps: [
          { fn: 'ReplayACamera2' },
          { fn: 'ReplayMarkInOut', params: { Value: '10' }, delayMs: 80 },
          { fn: 'ReplayPlayLastEventToOutput', delayMs: 80 },
        ],
      },
    });
    const start = Date.now();
    await fire({ buttonId: 'b1' });
    expect(sent.map(([fn, params, at]) => [fn, params, at - start])).toEqual([
      ['ReplayACamera2', {}, 0],
      ['ReplayMarkInOut', { Value: '10' }, 80],
      ['ReplayPlayLastEventToOutput', {}, 160],
    ]);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(refresh).toHaveBeenCalledWith(true);
    expect(Date.now() - start).toBe(310);
  });

  it('a sequence stops at a failing step and logs it; no refresh without replay', async () => {
    const { fire, sent, failing, refresh, log } = setup({
      b1: {
        kind: 'sequence',
        steps: [{ fn: 'OverlayInput1', params: { Input: 'k' } }, { fn: 'SelectCategory' }],
      },
    });
    failing.add('OverlayInput1');
    await fire({ buttonId: 'b1' });
    expect(sent.map(([fn]) => fn)).toEqual(['OverlayInput1']);
    expect(refresh).not.toHaveBeenCalled();
    expect(log).toHaveBeenCalledWith('webctrl-fire failed: b1: HTTP 500: Internal');
  });

  it('without the page client, sequences and volumes take the backend road', async () => {
    const { fire, sent, backend } = setup(
      {
        b1: { kind: 'sequence', steps: [{ fn: 'ReplayStopEvents' }] },
        b2: { kind: 'volume', keys: ['Clips - Interview.mp4'] },
      },
      { service: false },
    );
    await fire({ buttonId: 'b1' });
    await fire({ buttonId: 'b2', value: 10 });
    expect(sent).toEqual([]);
    expect(backend).toEqual([
      ['ReplayStopEvents', {}],
      ['SetVolume', { Input: 'Clips%20-%20Interview.mp4', Value: '10' }],
    ]);
  });

  it('a sync replaces the whole registry', () => {
    const { registry } = setup({
      b1: { kind: 'volume', keys: ['a'] },
      b2: { kind: 'volume', keys: ['b'] },
    });
    registry.replace(new Map([['b1', { kind: 'command', command }]]));
    expect(registry.get('b1')?.kind).toBe('command');
    expect(registry.get('b2')).toBeUndefined();
    expect(registry.size).toBe(1);
  });
});
