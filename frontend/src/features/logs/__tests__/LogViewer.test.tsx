import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../../testing/pageBridge';
import { I18nProvider } from '../../../i18n/I18n';
import { ServicesProvider, type Services } from '../../../ui/services';
import { folderUrl } from '../../../ui/paths';
import { LogViewer, sessionIdOf } from '../LogViewer';

function renderViewer(recent: (count: unknown) => unknown) {
  // Answers on a later tick, as the real bridge does.
  const call = vi.fn((name: string, ...args: unknown[]) =>
    Promise.resolve().then(() => {
      if (name === 'GetLogPaths') {
        return { logs: '/home/op/logs', current: '/home/op/logs/session_143012.log' };
      }
      if (name === 'GetRecentLogEntries') return recent(args[0]);
      throw new Error(`${name} is not available in this version`);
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
    notify: vi.fn(),
  };
  render(
    <I18nProvider language="EN">
      <ServicesProvider value={services}>
        <LogViewer onClose={() => {}} />
      </ServicesProvider>
    </I18nProvider>,
  );
  return { call };
}

const lines = () => screen.getByTestId('log-lines').textContent;

describe('log viewer', () => {
  it('shows the last 200 lines of the session with its id, line count and file', async () => {
    const { call } = renderViewer(() => [
      '[2025-03-01 14:30:12.001] [SYSTEM      ] Cuvelo started successfully',
      '[2025-03-01 14:30:15.250] [VMIX        ] <b>not markup</b>',
    ]);
    await waitFor(() => expect(lines()).toContain('Cuvelo started successfully'));
    expect(lines()).toContain('<b>not markup</b>');
    expect(call).toHaveBeenCalledWith('GetRecentLogEntries', 200);
    expect(screen.getByText('Session: 143012')).toBeTruthy();
    expect(screen.getByText('Lines: 2')).toBeTruthy();
    expect(screen.getByText('File: session_143012.log')).toBeTruthy();
  });

  it.each([
    ['an empty log', () => [], 'No log entries available'],
    [
      'a failed read',
      () => {
        throw new Error('no active session log');
      },
      '⚠️ Could not load log file',
    ],
  ])('shows %s as its state', async (_name, recent, text) => {
    renderViewer(recent);
    await waitFor(() => expect(lines()).toBe(text));
  });

  it('reloads with the chosen number of lines, "All" asking for 9999', async () => {
    const { call } = renderViewer((count) => [`asked ${String(count)}`]);
    await waitFor(() => expect(lines()).toBe('asked 200'));
    await userEvent.selectOptions(screen.getByTestId('log-lines-choice'), 'All');
    await waitFor(() => expect(lines()).toBe('asked 9999'));
    await userEvent.click(screen.getByTestId('log-refresh'));
    await waitFor(() =>
      expect(call.mock.calls.filter(([, n]) => n === 9999).length).toBeGreaterThanOrEqual(2),
    );
  });
});

describe('log file names and folder links', () => {
  it.each([
    ['session_143012.log', '143012'],
    ['vmix_commands_2025-03-01.log', '2025-03-01'],
    ['other.log', 'other'],
  ])('session id of %s is %s', (name, id) => {
    expect(sessionIdOf(name)).toBe(id);
  });

  it.each([
    ['/home/op/logs', 'file:///home/op/logs'],
    [
      'C:\\Users\\op\\AppData\\Local\\Cuvelo\\logs',
      'file:///C:/Users/op/AppData/Local/Cuvelo/logs',
    ],
  ])('folder %s opens as %s', (path, url) => {
    expect(folderUrl(path)).toBe(url);
  });
});
