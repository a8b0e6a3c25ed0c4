import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../../../testing/pageBridge';
import { I18nProvider } from '../../../../i18n/I18n';
import type { Config } from '../../../../model/config';
import { ServicesProvider, type Services } from '../../../../ui/services';
import { LoggingTab } from '../LoggingTab';
import { ShortcutsTab } from '../ShortcutsTab';
import { ThumbnailServerTab } from '../ThumbnailServerTab';
import { WebControllerTab } from '../WebControllerTab';

type Operations = Record<string, (...args: unknown[]) => unknown>;
type TabProps = { draft: Config; setDraft: (update: (c: Config) => Config) => void };

// A settings file as an older version wrote it: the newer switches are simply absent.
const oldConfig = {
  language: 'EN',
  vmix_main: {
    ip: '192.168.1.20',
    port: 8088,
    enabled: true,
    use_mock_file: false,
    mock_file_path: '',
  },
  snapshot_proxy_port: 8098,
  hide_thumbnail_hint: false,
  web_controller_port: 8570,
  web_controller_pin: '',
} as unknown as Config;

/**
 * Renders one tab with its working copy held outside, as the settings dialog does.
 * Operations missing from `operations` fail as the backend answers for unbuilt ones.
 */
function renderTab(Tab: ComponentType<TabProps>, operations: Operations = {}, config = oldConfig) {
  const notify = vi.fn();
  // Answers on a later tick, as the real bridge does.
  const call = vi.fn((name: string, ...args: unknown[]) =>
    Promise.resolve().then(() => {
      const op = operations[name];
      if (!op) throw new Error(`${name} is not available in this version`);
      return op(...args);
    }),
  );
  const services: Services = {
    bridge: asPageBridge({
      kind: 'browser',
      call,
      on: vi.fn(() => () => {}),
      once: vi.fn(),
      emit: vi.fn(),
    }),
    notify,
  };
  const drafts: Config[] = [];
  function Host() {
    const [draft, setDraftState] = useState(config);
    const setDraft = (update: (c: Config) => Config) =>
      setDraftState((c) => {
        const next = update(c);
        drafts.push(next);
        return next;
      });
    return <Tab draft={draft} setDraft={setDraft} />;
  }
  render(
    <I18nProvider language="EN">
      <ServicesProvider value={services}>
        <Host />
      </ServicesProvider>
    </I18nProvider>,
  );
  return { call, notify, lastDraft: () => drafts.at(-1) };
}

describe('keyboard shortcuts tab', () => {
  it.each([
    { key: 'missing', value: undefined, ticked: true },
    { key: 'true', value: true, ticked: true },
    { key: 'false', value: false, ticked: false },
  ])('with the key $key the switch is ticked: $ticked', ({ value, ticked }) => {
    renderTab(ShortcutsTab, {}, { ...oldConfig, keyboard_shortcuts_enabled: value } as Config);
    expect(screen.getByTestId<HTMLInputElement>('settings-shortcuts-enabled').checked).toBe(ticked);
  });

  it('writes an explicit false when switched off from a file without the key', async () => {
    const { lastDraft } = renderTab(ShortcutsTab);
    await userEvent.click(screen.getByTestId('settings-shortcuts-enabled'));
    expect(lastDraft()?.keyboard_shortcuts_enabled).toBe(false);
  });
});

describe('logging tab', () => {
  it('applies both switches at once: command logging on unless false, playback only when true', async () => {
    const { call, notify } = renderTab(LoggingTab, { UpdateLoggingSettings: () => null });
    expect(screen.getByTestId<HTMLInputElement>('settings-command-logging').checked).toBe(true);
    expect(screen.getByTestId<HTMLInputElement>('settings-playback-logging').checked).toBe(false);

    await userEvent.click(screen.getByTestId('settings-apply-logging'));
    await userEvent.click(screen.getByTestId('settings-playback-logging'));
    await userEvent.click(screen.getByTestId('settings-command-logging'));
    await userEvent.click(screen.getByTestId('settings-apply-logging'));

    const applied = call.mock.calls.filter(([name]) => name === 'UpdateLoggingSettings');
    expect(applied.map(([, ...flags]) => flags)).toEqual([
      [true, false],
      [false, true],
    ]);
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('Logging settings updated', 'success', 3000, 'right'),
    );
  });

  it('reports a failed update', async () => {
    const { notify } = renderTab(LoggingTab);
    await userEvent.click(screen.getByTestId('settings-apply-logging'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith(
        'Could not update logging settings: UpdateLoggingSettings is not available in this version',
        'error',
        5000,
        'right',
      ),
    );
  });
});

describe('thumbnail server tab', () => {
  it('shows the vMix address, inverts the hint switch and reports a failed test', async () => {
    const { lastDraft, notify } = renderTab(ThumbnailServerTab, {
      EmbeddedThumbStatus: () => ({ active: false, ffmpeg: true }),
      TestSnapshotProxy: () => {
        throw new Error('connection failed: refused');
      },
    });
    expect(screen.getByTestId('settings-thumb-host')).toHaveProperty('value', '192.168.1.20');
    expect(await screen.findByTestId('settings-thumb-quickstart')).toBeTruthy();

    await userEvent.click(screen.getByTestId('settings-thumb-hint'));
    expect(lastDraft()?.hide_thumbnail_hint).toBe(true);

    await userEvent.click(screen.getByTestId('settings-thumb-test'));
    expect(notify).toHaveBeenCalledWith('Testing server connection...', 'info', 1000, 'right');
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith(
        '❌ Connection error: connection failed: refused',
        'error',
        3000,
        'right',
      ),
    );
  });
});

describe('web controller tab', () => {
  it('keeps only digits in the PIN, at most four', async () => {
    const { lastDraft } = renderTab(WebControllerTab);
    const pin = screen.getByTestId<HTMLInputElement>('webctrl-pin');
    // maxLength alone would not stop pasted text; paste a mix of letters and digits.
    pin.removeAttribute('maxlength');
    await userEvent.click(pin);
    await userEvent.paste('1a2-b34567');
    expect(pin.value).toBe('1234');
    expect(lastDraft()?.web_controller_pin).toBe('1234');
  });

  it('leaves the switch off when the status cannot be read, and reports a failed start', async () => {
    const { call, notify } = renderTab(WebControllerTab);
    const toggle = screen.getByTestId<HTMLInputElement>('webctrl-switch');
    await waitFor(() => expect(call).toHaveBeenCalledWith('GetWebControllerStatus'));
    expect(toggle.checked).toBe(false);

    await userEvent.click(toggle);
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith(
        'Start failed: StartWebController is not available in this version',
        'error',
        6000,
        'right',
      ),
    );
    expect(call.mock.calls.filter(([name]) => name === 'GetWebControllerStatus')).toHaveLength(2);
    expect(toggle.checked).toBe(false);
  });

  it('while running shows each address with its QR code and stops on the switch', async () => {
    let running = true;
    const status = () => ({
      running,
      port: 8570,
      urls: running ? ['http://10.0.0.5:8570', 'http://192.168.1.7:8570'] : null,
      version: 1,
      pinSet: false,
    });
    const { notify } = renderTab(WebControllerTab, {
      GetWebControllerStatus: status,
      GetWebControllerQR: (url) => `data:image/png;base64,QR-${String(url)}`,
      StopWebController: () => {
        running = false;
        return status();
      },
    });

    const img = await screen.findByAltText('QR code for http://192.168.1.7:8570');
    expect(img.getAttribute('src')).toBe('data:image/png;base64,QR-http://192.168.1.7:8570');
    expect([img.getAttribute('width'), img.getAttribute('height')]).toEqual(['110', '110']);
    expect(screen.getByText('http://10.0.0.5:8570')).toBeTruthy();

    const toggle = screen.getByTestId<HTMLInputElement>('webctrl-switch');
    expect(toggle.checked).toBe(true);
    await userEvent.click(toggle);
    await waitFor(() => expect(toggle.checked).toBe(false));
    expect(notify).toHaveBeenCalledWith('Web Controller stopped', 'info', 3000, 'right');
    expect(screen.queryByTestId('webctrl-urls')).toBeNull();
  });
});
