import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { Plan } from '../../../model/plan';
import type { RawBridge } from '../../../bridge';
import { asPageBridge } from '../../../testing/pageBridge';
import { PlanStore } from '../../../plan/planStore';
import { PlanStoreProvider } from '../../../plan/usePlanState';
import { ServicesProvider } from '../../../ui/services';
import { effectiveConfig, fallbackConfig } from '../../../plan/effectiveConfig';
import { SettingsDialog, playbackHeader, type SettingsDialogProps } from '../SettingsDialog';

type Operations = Record<string, (...args: unknown[]) => unknown>;

/** A bridge that answers from `operations` (an unknown name fails like the backend) and keeps listeners. */
function fakeBridge(operations: Operations) {
  const listeners = new Map<string, Set<(v?: unknown) => void>>();
  const calls: [string, unknown[]][] = [];
  const raw: Pick<RawBridge, 'kind' | 'call' | 'on' | 'once' | 'emit'> = {
    kind: 'browser',
    call: (name, ...args) => {
      calls.push([name, args]);
      const op = operations[name];
      if (!op) return Promise.reject(new Error(`${name} is not available in this version`));
      try {
        return Promise.resolve(op(...args));
      } catch (e) {
        return Promise.reject(e instanceof Error ? e : new Error(String(e)));
      }
    },
    on: (name, cb) => {
      const set = listeners.get(name) ?? new Set();
      set.add(cb);
      listeners.set(name, set);
      return () => set.delete(cb);
    },
    once: () => () => {},
    emit: (name, value) => listeners.get(name)?.forEach((cb) => cb(value)),
  };
  // `emit` stands for the backend here: it reaches this page's listeners of any event.
  return { bridge: asPageBridge(raw), emit: raw.emit, calls };
}

const config: Config = {
  ...fallbackConfig('EN'),
  live_grafik_column_name: 'Grafik',
  default_image_duration: 5,
  vmix_main: {
    ip: '127.0.0.1',
    port: 8088,
    enabled: false,
    use_mock_file: false,
    mock_file_path: '',
  },
};

const plan: Plan = {
  name: 'Show',
  description: '',
  cues: [],
  header: {
    sendung: 'Show',
    live_grafik_column_name: 'Live',
    prod_nr: '',
    version: '',
    datum: '',
    von: '',
    bis: '',
    laenge: '',
    termine: [],
    custom_logo: '',
    defaultImageDuration: 8,
  },
};

function setup(options: { operations?: Operations; plan?: Plan | null; connected?: boolean } = {}) {
  const currentPlan = options.plan === undefined ? plan : options.plan;
  const { bridge, emit, calls } = fakeBridge({
    GetVmixMode: () => ({ mode: 'live', mock_file: '' }),
    MarkPlanAsModified: () => null,
    ...options.operations,
  });
  const store = new PlanStore(bridge, undefined);
  if (currentPlan) store.adopt(currentPlan);
  /** The headers the dialog gave the open plan, in order (each edit marks the plan modified). */
  const headers = () =>
    calls.filter(([name]) => name === 'MarkPlanAsModified').map(([, [p]]) => (p as Plan).header);
  const notify = vi.fn();
  const props: SettingsDialogProps = {
    config,
    effectiveConfig: effectiveConfig(config, currentPlan?.header),
    connected: { main: options.connected ?? false, ads: false },
    vmixState: null,
    mock: { main: false, ads: false },
    onSave: vi.fn(() => Promise.resolve()),
    onClose: vi.fn(),
    onMockModeChanged: vi.fn(),
  };
  render(
    <ServicesProvider value={{ bridge, notify }}>
      <PlanStoreProvider value={store}>
        <I18nProvider language="EN">
          <SettingsDialog {...props} />
        </I18nProvider>
      </PlanStoreProvider>
    </ServicesProvider>,
  );
  return { props, notify, calls, emit, headers, user: userEvent.setup() };
}

describe('SettingsDialog', () => {
  it('lists the seven tabs, General first and open', () => {
    setup();
    const tabs = within(screen.getByRole('tablist')).getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual([
      '🌍 General Settings',
      '▶️ Playback Control',
      '📺 vMix Main Instance',
      '⌨️ Keyboard Shortcuts',
      '📝 Logging Settings',
      '📸 Cuvelo Thumbnail Server',
      '📱 Web Controller',
    ]);
    expect(tabs[0]!.getAttribute('aria-selected')).toBe('true');
    expect(screen.getByTestId('settings-column-name')).toHaveProperty('value', 'Live');
  });

  it("shows the plan's image duration and saves it without touching an unchanged plan", async () => {
    const { props, headers, user } = setup();
    await user.click(screen.getByTestId('settings-tab-playback'));
    expect(screen.getByTestId('settings-image-duration')).toHaveProperty('value', '0:08');

    await user.click(screen.getByTestId('settings-save'));
    await waitFor(() => expect(props.onClose).toHaveBeenCalled());

    const saved = vi.mocked(props.onSave).mock.calls[0]![0];
    expect(saved.default_image_duration).toBe(8);
    // The four values every save forces on.
    expect(saved.vmix_main.enabled).toBe(true);
    expect(saved).toMatchObject({
      snapshot_proxy_enabled: true,
      show_thumbnails: true,
      thumbnail_mode: 'always',
    });
    // The plan already plays with these values: it is not marked modified.
    expect(headers()).toEqual([]);
  });

  it('copies the playback values into the header only when one of them differs', () => {
    const effective = effectiveConfig(config, plan.header);
    const copy = { ...effective };
    const cases: [string, Partial<typeof copy>, string | null, boolean][] = [
      ['nothing changed', {}, null, false],
      ['the caption typed back to what it was', {}, 'Live', false],
      ['another image duration', { default_image_duration: 10 }, null, true],
      ['restart switched on', { auto_restart_before_playback: true }, null, true],
      ['another drag transition', { default_drag_transition: 'Fade' }, null, true],
      ['another caption', {}, 'Gfx', true],
    ];
    for (const [name, change, column, changed] of cases) {
      const next = playbackHeader(plan.header, { ...copy, ...change }, effective, column);
      expect(next !== null, name).toBe(changed);
      if (next)
        expect(next, name).toMatchObject({
          defaultImageDuration: change.default_image_duration ?? 8,
          autoRestartBeforePlayback: change.auto_restart_before_playback ?? false,
          defaultDragTransition: change.default_drag_transition ?? 'Cut',
          live_grafik_column_name: column ?? 'Live',
        });
    }
  });

  it('keeps its edits on a click beside it and Escape, and opens without a field focused', async () => {
    const { props, user } = setup();
    // The caption field renames the open plan's column with every key: no typing into it by chance.
    expect(document.activeElement).toBe(screen.getByTestId('settings-tab-general'));
    const backdrop = screen.getByTestId('settings-dialog').parentElement!;
    await user.pointer({ keys: '[MouseLeft]', target: backdrop });
    await user.keyboard('{Escape}');
    expect(props.onClose).not.toHaveBeenCalled();
    await user.click(screen.getByTestId('settings-dialog-close'));
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('stores what the duration field reads when saved without a plan', async () => {
    const { props, headers, user } = setup({ plan: null });
    await user.click(screen.getByTestId('settings-tab-playback'));
    const field = screen.getByTestId('settings-image-duration');
    await user.clear(field);
    await user.type(field, '0:00');
    await user.click(screen.getByTestId('settings-save'));
    await waitFor(() => expect(props.onSave).toHaveBeenCalled());
    expect(vi.mocked(props.onSave).mock.calls[0]![0].default_image_duration).toBe(0);
    expect(headers()).toEqual([]);
  });

  it('renames the timeline column at once, even when the dialog is then cancelled', async () => {
    const { props, headers, user } = setup();
    const field = screen.getByTestId('settings-column-name');
    await user.clear(field);
    await user.type(field, 'Gfx');
    expect(headers().at(-1)).toEqual({ ...plan.header, live_grafik_column_name: 'Gfx' });

    await user.click(screen.getByTestId('settings-cancel'));
    expect(props.onClose).toHaveBeenCalled();
    expect(props.onSave).not.toHaveBeenCalled();
  });

  it('saves the typed address before testing it and reports the result', async () => {
    const reload = vi.fn();
    vi.stubGlobal('reloadVmixData', reload);
    let reachable = false;
    const { props, headers, notify, calls, user } = setup({
      operations: { TestVmixConnection: () => reachable },
    });
    await user.click(screen.getByTestId('settings-tab-vmix'));
    const ip = screen.getByTestId('settings-vmix-ip');
    await user.clear(ip);
    await user.type(ip, '10.9.9.9');
    await user.click(screen.getByTestId('settings-test-connection'));

    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Connection failed!', 'error', 3000, 'right'),
    );
    expect(vi.mocked(props.onSave).mock.calls[0]![0].vmix_main.ip).toBe('10.9.9.9');
    expect(calls.find(([name]) => name === 'TestVmixConnection')?.[1]).toEqual(['main']);
    expect(props.onClose).not.toHaveBeenCalled();
    expect(headers()).toEqual([]);
    expect(reload).not.toHaveBeenCalled();

    reachable = true;
    await user.click(screen.getByTestId('settings-test-connection'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Connection successful!', 'success', 3000, 'right'),
    );
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('reports an unreachable address as "Connection failed!" with the reason in small print', async () => {
    const reason = "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server";
    const { notify, user } = setup({
      operations: {
        TestVmixConnection: () => {
          throw new Error(reason);
        },
      },
    });
    await user.click(screen.getByTestId('settings-tab-vmix'));
    await user.click(screen.getByTestId('settings-test-connection'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Connection failed!', 'error', 3000, 'right'),
    );
    const result = screen.getByTestId('settings-test-result');
    expect(within(result).getByText('Connection failed!').tagName).toBe('STRONG');
    expect(within(result).getByText(reason).tagName).toBe('SMALL');
  });

  it('reports a failed update check as a warning', async () => {
    const { notify, user } = setup();
    await user.click(screen.getByTestId('settings-check-update'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Update check failed', 'warning', 3000, 'right'),
    );
  });

  it('offers a newer version and follows the install phases to a failure', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0)');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const { notify, emit, calls, user } = setup({
      operations: {
        GetCurrentVersion: () => '1.42.218.0',
        CheckForUpdates: () => ({
          version: '1.43.0.0',
          notes: 'Faster timeline',
          win: 'https://example.test/win.exe',
          mac: 'https://example.test/mac.dmg',
        }),
        InstallUpdate: () => null,
      },
    });
    await waitFor(() =>
      expect(screen.getByTestId('settings-version').textContent).toBe('Stagora v1.42.218.0'),
    );
    await user.click(screen.getByTestId('settings-check-update'));
    const box = await screen.findByTestId('settings-update-box');
    expect(notify).toHaveBeenCalledWith('Update available: v1.43.0.0', 'info', 3000, 'right');
    expect(box.textContent).toContain('Faster timeline');

    await user.click(within(box).getByRole('button', { name: '⬇️ Update & restart' }));
    expect(calls.some(([name]) => name === 'InstallUpdate')).toBe(true);
    act(() => emit('update:install', { phase: 'verify', message: '' }));
    const busy = within(box).getByRole('button');
    expect(busy.textContent).toBe('⏳ Verifying signature…');
    expect(busy).toHaveProperty('disabled', true);

    act(() => emit('update:install', { phase: 'error', message: '' }));
    expect(box.textContent).toContain('Automatic update failed.');
    await user.click(within(box).getByText('Download'));
    expect(open).toHaveBeenCalledWith('https://example.test/win.exe', '_blank', 'noopener');
  });

  it.each([
    [
      'an error that says it worked',
      'Mock saved successfully: x.json',
      'vMix state saved as mock file',
      'success',
      true,
    ],
    ['a real failure', 'disk full', 'Error saving mock file: disk full', 'error', false],
  ])('treats %s from the mock save accordingly', async (_case, message, text, level, changed) => {
    const { props, notify, calls, user } = setup({
      connected: true,
      operations: {
        SaveVmixStateAsMockEnhanced: () => {
          throw new Error(message);
        },
      },
    });
    await user.click(screen.getByTestId('settings-tab-vmix'));
    await user.click(await screen.findByTestId('settings-mock-save'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith(text, level, expect.any(Number), 'right'),
    );
    expect(calls.find(([name]) => name === 'SaveVmixStateAsMockEnhanced')?.[1]).toEqual([
      'main',
      true,
      {},
    ]);
    expect(vi.mocked(props.onMockModeChanged).mock.calls.length > 0).toBe(changed);
  });

  it('offers no mock save while vMix does not answer', async () => {
    const { user } = setup({ connected: false });
    await user.click(screen.getByTestId('settings-tab-vmix'));
    expect(await screen.findByTestId('settings-mock-save')).toHaveProperty('disabled', true);
    expect(screen.getByTestId('settings-mock-load')).toHaveProperty('disabled', false);
  });

  it('loads a chosen mock file, reloads the copy and reports the change', async () => {
    let mode = 'live';
    const { props, notify, calls, user } = setup({
      operations: {
        GetVmixMode: () => ({ mode, mock_file: mode === 'mock' ? '/m/show.json' : '' }),
        SelectMockFile: () => '/m/show.json',
        SetMockMode: () => {
          mode = 'mock';
          return null;
        },
        LoadConfig: () => ({
          ...config,
          vmix_main: { ...config.vmix_main, use_mock_file: true, mock_file_path: '/m/show.json' },
        }),
      },
    });
    await user.click(screen.getByTestId('settings-tab-vmix'));
    await user.click(await screen.findByTestId('settings-mock-load'));
    await waitFor(() =>
      expect(screen.getByTestId('settings-mock-badge').textContent).toBe('📁 MOCK MODE'),
    );
    expect(notify).toHaveBeenCalledWith(
      'Mock file loaded successfully: show.json',
      'success',
      3000,
      'right',
    );
    expect(calls.find(([name]) => name === 'SetMockMode')?.[1]).toEqual([
      'main',
      true,
      '/m/show.json',
    ]);
    expect(props.onMockModeChanged).toHaveBeenCalledTimes(1);

    // Saving afterwards keeps the mock mode the backend just wrote.
    await user.click(screen.getByTestId('settings-save'));
    await waitFor(() => expect(props.onSave).toHaveBeenCalled());
    expect(vi.mocked(props.onSave).mock.calls[0]![0].vmix_main).toMatchObject({
      use_mock_file: true,
      mock_file_path: '/m/show.json',
    });
  });
});
