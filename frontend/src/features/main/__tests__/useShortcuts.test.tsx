import { render, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../../testing/pageBridge';
import type { ExecCommand, ExecResult } from '../../../exec/executor';
import type { Config } from '../../../model/config';
import type { Plan } from '../../../model/plan';
import type { VmixCommandResult } from '../../../vmix/VmixApiService';
import { sendVmixFunction } from '../../../vmix/send';
import { rig } from '../../../exec/__tests__/fakeRoads';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { useShortcuts, type ShortcutDeps } from '../useShortcuts';

function setup(
  overrides: {
    connected?: boolean;
    config?: Config;
    vmixError?: string;
    service?: boolean;
    plan?: Plan;
  } = {},
) {
  const toggleLock = vi.fn();
  const executeCommand = vi.fn((): Promise<VmixCommandResult> =>
    Promise.resolve(
      overrides.vmixError === undefined
        ? { success: true, result: 'ok', command: '', params: {} }
        : { success: false, error: overrides.vmixError, command: '', params: {} },
    ),
  );
  const call = vi.fn(() => Promise.resolve(null));
  const execute = vi.fn((_command: ExecCommand) =>
    Promise.resolve<ExecResult>({ success: true, method: 'backend' }),
  );
  const files = {
    open: vi.fn(() => Promise.resolve()),
    append: vi.fn(() => Promise.resolve()),
    save: vi.fn(() => Promise.resolve()),
    saveAs: vi.fn(() => Promise.resolve()),
    close: vi.fn(() => Promise.resolve()),
  };
  const service = overrides.service === false ? undefined : { executeCommand };
  // The executor's own send is the page's one send, on the roads of this test.
  const rawSend = async (fn: string, params = {}) => {
    await sendVmixFunction({ service, bridge: { call: call as never } }, fn, params);
  };
  const deps: ShortcutDeps = {
    services: {
      bridge: asPageBridge({
        kind: 'browser',
        call,
        on: vi.fn(),
        once: vi.fn(),
        emit: vi.fn(),
      }),
      notify: vi.fn(),
    },
    config: overrides.config ?? fallbackConfig(),
    connected: overrides.connected ?? true,
    plan: overrides.plan ?? null,
    refresh: vi.fn(() => Promise.resolve()),
    executor: { execute, rawSend },
    files,
    toggleLock,
  };
  function Host() {
    useShortcuts(deps);
    return (
      <div>
        <input aria-label="field" />
        <textarea aria-label="notes" />
        <select aria-label="input selector">
          <option>1: Camera 1</option>
          <option>2: Camera 2</option>
        </select>
        <button type="button">plain</button>
        <div role="dialog" aria-modal="true">
          <button type="button">in a dialog</button>
        </div>
      </div>
    );
  }
  const view = render(<Host />);
  return {
    ...view,
    executeCommand,
    execute,
    call,
    files,
    toggleLock,
    notify: deps.services.notify,
  };
}

describe('keyboard shortcuts on the page', () => {
  it('restart goes to vMix from the page, but never while typing into a field', async () => {
    const user = userEvent.setup();
    const { executeCommand, getByLabelText, getByText } = setup();
    await user.click(getByLabelText('field'));
    await user.keyboard('r');
    await user.click(getByLabelText('notes'));
    await user.keyboard('R');
    expect(executeCommand).not.toHaveBeenCalled();

    await user.click(getByText('plain'));
    await user.keyboard('{Shift>}r{/Shift}');
    expect(executeCommand).toHaveBeenCalledWith('Restart', { Input: '-1' });
  });

  // A letter typed into a drop-down jumps to an option: "c" there must not cut on air.
  it('a drop-down takes the keys typed into it, as a field does', async () => {
    const user = userEvent.setup();
    const { executeCommand, getByLabelText } = setup();
    getByLabelText('input selector').focus();
    await user.keyboard('c3r{Shift>}n{/Shift}{F1}');
    expect(executeCommand).not.toHaveBeenCalled();
  });

  // "{x>4}" presses x and holds it for three repeats.
  it.each([
    ['{c>4}', 'Cut', {}],
    ['{3>4}', 'PreviewInput', { Input: '3' }],
    ['{Shift>}{r>4}{/Shift}', 'Restart', { Input: '-1' }],
    ['{Alt>}{2>4}{/Alt}', 'PreviewInput', { Input: '2' }],
    ['{F4>4}', 'CutDirect', { Input: '4' }],
  ])('%s sends once, however long it is held', async (held, fn, params) => {
    const user = userEvent.setup();
    const { executeCommand } = setup();
    await user.keyboard(held);
    await waitFor(() => expect(executeCommand).toHaveBeenCalledWith(fn, params));
    expect(executeCommand).toHaveBeenCalledTimes(1);
  });

  it('vMix keys do nothing while a dialog has the focus, file keys still work', async () => {
    const user = userEvent.setup();
    const { executeCommand, files, getByText } = setup();
    // The settings open with their tab rail focused: a stray "c" must not cut on air.
    await user.click(getByText('in a dialog'));
    await user.keyboard('cr{F1}{Control>}s{/Control}');
    expect(executeCommand).not.toHaveBeenCalled();
    expect(files.save).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['disconnected', { connected: false }],
    ['switched off', { config: { ...fallbackConfig(), keyboard_shortcuts_enabled: false } }],
  ])('vMix keys do nothing while %s, file keys still work', async (_what, overrides) => {
    const user = userEvent.setup();
    const { executeCommand, files } = setup(overrides);
    await user.keyboard('c{F1}{Control>}s{/Control}');
    expect(executeCommand).not.toHaveBeenCalled();
    expect(files.save).toHaveBeenCalledTimes(1);
  });

  it('sends F-keys as direct cuts and logs the shortcut', async () => {
    const user = userEvent.setup();
    const { executeCommand, call } = setup();
    await user.keyboard('{F3}');
    expect(executeCommand).toHaveBeenCalledWith('CutDirect', { Input: '3' });
    expect(call).toHaveBeenCalledWith('LogMessage', 'Keyboard shortcut: F3 → Cut Input 3');
  });

  // One road per send: a preview the page's client failed to send (vMix may still have taken it)
  // is reported, not sent a second time through the backend.
  it('a failed preview is reported, not sent again through the backend', async () => {
    const user = userEvent.setup();
    const { executeCommand, call, notify } = setup({ vmixError: 'HTTP 500: Internal' });
    await user.keyboard('3');
    expect(executeCommand).toHaveBeenCalledWith('PreviewInput', { Input: '3' });
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Command failed: HTTP 500: Internal', 'error'),
    );
    expect(call).not.toHaveBeenCalledWith('SendVmixCommand', 'main', 'PreviewInput', {
      Input: '3',
    });
  });

  it.each([
    ['c', 'Cut', {}],
    ['{F3}', 'CutDirect', { Input: '3' }],
    ['{Shift>}r{/Shift}', 'Restart', { Input: '-1' }],
  ])(
    'without the page client, %s goes to the backend through the one send',
    async (keys, fn, params) => {
      const user = userEvent.setup();
      const { execute, executeCommand, call } = setup({ service: false });
      await user.keyboard(keys);
      await waitFor(() => expect(call).toHaveBeenCalledWith('SendVmixCommand', 'main', fn, params));
      expect(executeCommand).not.toHaveBeenCalled();
      expect(execute).not.toHaveBeenCalled();
    },
  );

  it('with the page client, a cut goes to vMix directly, past the executor', async () => {
    const user = userEvent.setup();
    const { execute, executeCommand, notify } = setup();
    await user.keyboard('c');
    await waitFor(() => expect(notify).toHaveBeenCalledWith('✂️ Cut executed', 'success', 1500));
    expect(executeCommand).toHaveBeenCalledWith('Cut', {});
    expect(execute).not.toHaveBeenCalled();
  });

  it('Ctrl+Shift+<n> toggles the show overlay of channel n through the executor', async () => {
    const user = userEvent.setup();
    const plan = {
      header: { showOverlays: [{ channel: 2, active: true, mode: 'toggle', inputKey: 'gfx-key' }] },
    } as Plan;
    const { execute, executeCommand, call } = setup({ plan });
    await user.keyboard('{Control>}{Shift>}2{/Shift}{/Control}');
    await waitFor(() =>
      expect(execute).toHaveBeenCalledWith({ vmixCommand: 'OverlayInput2', vmixInput: 'gfx-key' }),
    );
    expect(executeCommand).not.toHaveBeenCalled();
    expect(call).toHaveBeenCalledWith(
      'LogMessage',
      'Keyboard shortcut: Toggle Overlay 2 (input: gfx-key)',
    );
    // A channel without an input is logged and toggles nothing.
    await user.keyboard('{Control>}{Shift>}3{/Shift}{/Control}');
    expect(execute).toHaveBeenCalledTimes(1);
  });
});

describe('a shortcut and a timeline press', () => {
  const overlayPlan = {
    header: {
      showOverlays: [
        { channel: 2, active: true, mode: 'toggle', inputKey: 'Clips - Interview.mp4' },
      ],
    },
  } as Plan;

  /** The keys on the real executor over recorded roads; what they sent, as [road, fn, params]. */
  async function pressed(keys: string, service: boolean) {
    const roads = rig({ service });
    function Host() {
      useShortcuts({
        services: {
          bridge: asPageBridge({
            kind: 'browser',
            call: roads.call,
            on: vi.fn(),
            once: vi.fn(),
            emit: vi.fn(),
          }),
          notify: vi.fn(),
        },
        config: fallbackConfig(),
        connected: true,
        plan: overlayPlan,
        refresh: () => Promise.resolve(),
        executor: roads.executor,
        files: {
          open: () => Promise.resolve(),
          append: () => Promise.resolve(),
          save: () => Promise.resolve(),
          saveAs: () => Promise.resolve(),
          close: () => Promise.resolve(),
        },
      });
      return null;
    }
    const view = render(<Host />);
    await userEvent.setup().keyboard(keys);
    await waitFor(() => expect(roads.sent).toHaveLength(1));
    view.unmount();
    return roads.trail();
  }

  async function fired(command: ExecCommand, service: boolean) {
    const roads = rig({ service });
    await roads.executor.fire(command);
    return roads.trail();
  }

  // Whichever road the main vMix is reached by, a key and the row's button send the same thing:
  // on the backend road an input named with blanks goes out percent-encoded, on the page's plain.
  it.each([
    ['c', { vmixCommand: 'Cut' }],
    ['{F3}', { vmixCommand: 'CutDirect', vmixInput: '3' }],
    ['{Shift>}r{/Shift}', { vmixCommand: 'Restart', vmixInput: '-1' }],
    [
      '{Control>}{Shift>}2{/Shift}{/Control}',
      { vmixCommand: 'OverlayInput2', vmixInput: 'Clips - Interview.mp4' },
    ],
  ])('%s takes the road and encoding of a press', async (keys, command) => {
    for (const service of [true, false]) {
      const byKey = await pressed(keys, service);
      expect(byKey).toEqual(await fired(command, service));
      expect(byKey[0]?.[0]).toBe(service ? 'service' : 'backend');
    }
  });
});

describe('the show lock key', () => {
  const open = { name: 'Show', description: '', header: {}, cues: [] } as unknown as Plan;

  // K is the page's own: vMix need not be there; a held key switches once.
  it.each<[string, Parameters<typeof setup>[0], string, number]>([
    ['a plan, vMix away', { plan: open, connected: false }, '{k>3}', 1],
    ['no plan', {}, 'k', 0],
    [
      'shortcuts switched off',
      { plan: open, config: { ...fallbackConfig(), keyboard_shortcuts_enabled: false } },
      'k',
      0,
    ],
  ])('%s: K switches the lock %i time(s)', async (_what, overrides, keys, times) => {
    const user = userEvent.setup();
    const { toggleLock, getByText } = setup(overrides);
    await user.click(getByText('plain'));
    await user.keyboard(keys);
    expect(toggleLock).toHaveBeenCalledTimes(times);
  });

  it('does nothing while typing or in a dialog', async () => {
    const user = userEvent.setup();
    const { toggleLock, getByLabelText, getByText } = setup({ plan: open });
    await user.click(getByLabelText('field'));
    await user.keyboard('k');
    await user.click(getByText('in a dialog'));
    await user.keyboard('k');
    expect(toggleLock).not.toHaveBeenCalled();
  });
});
