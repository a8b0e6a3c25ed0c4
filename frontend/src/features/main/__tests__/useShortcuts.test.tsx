import { render, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../../testing/pageBridge';
import type { Config } from '../../../model/config';
import type { VmixApiService, VmixCommandResult } from '../../../vmix/VmixApiService';
import { fallbackConfig } from '../effectiveConfig';
import { useShortcuts, type ShortcutDeps } from '../useShortcuts';

function setup(overrides: { connected?: boolean; config?: Config; vmixError?: string } = {}) {
  const executeCommand = vi.fn((): Promise<VmixCommandResult> =>
    Promise.resolve(
      overrides.vmixError === undefined
        ? { success: true, result: 'ok', command: '', params: {} }
        : { success: false, error: overrides.vmixError, command: '', params: {} },
    ),
  );
  const call = vi.fn(() => Promise.resolve(null));
  const files = {
    open: vi.fn(() => Promise.resolve()),
    append: vi.fn(() => Promise.resolve()),
    save: vi.fn(() => Promise.resolve()),
    saveAs: vi.fn(() => Promise.resolve()),
    close: vi.fn(() => Promise.resolve()),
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
    mainService: { executeCommand } as unknown as VmixApiService,
    plan: null,
    refresh: vi.fn(() => Promise.resolve()),
    files,
  };
  function Host() {
    useShortcuts(deps);
    return (
      <div>
        <input aria-label="field" />
        <textarea aria-label="notes" />
        <button type="button">plain</button>
        <div role="dialog" aria-modal="true">
          <button type="button">in a dialog</button>
        </div>
      </div>
    );
  }
  const view = render(<Host />);
  return { ...view, executeCommand, call, files, notify: deps.services.notify };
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
});
