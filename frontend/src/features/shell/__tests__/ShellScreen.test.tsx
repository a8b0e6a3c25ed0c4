import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { App } from '../../../App';
import { createBridge } from '../../../bridge';
import { fakeDesktopHost, fakeHttpBackend, type Operations } from '../../../testing/fakeHosts';
import { EVENT_LOG_LIMIT } from '../useEventLog';

function stayAwakeBackend(overrides: Operations = {}) {
  let active = false;
  return {
    GetStayAwakeActive: () => active,
    SetStayAwakeActive: (flag: unknown) => {
      active = flag === true;
    },
    Echo: (...args: unknown[]) => args,
    ...overrides,
  };
}

function renderDesktop(operations: Operations = stayAwakeBackend()) {
  const fake = fakeDesktopHost(operations);
  const bridge = createBridge({ window: fake.window });
  render(
    <StrictMode>
      <App bridge={bridge} />
    </StrictMode>,
  );
  return { fake, bridge };
}

const stayAwakeState = () => screen.getByTestId('stay-awake-state').textContent;

describe('main screen (desktop host)', () => {
  it('announces dom-ready once and shows Stay Awake as read back from the backend', async () => {
    const { fake } = renderDesktop();

    await waitFor(() => expect(stayAwakeState()).toBe('off'));
    await userEvent.click(screen.getByTestId('stay-awake-toggle'));
    await waitFor(() => expect(stayAwakeState()).toBe('on'));

    const calls = fake.sent.filter((m) => m.type === 'call').map((m) => [m.name, m.args]);
    expect(calls).toContainEqual(['SetStayAwakeActive', [true]]);
    expect(calls.at(-1)).toEqual(['GetStayAwakeActive', []]);
    expect(fake.sent.filter((m) => m.name === 'dom-ready')).toEqual([
      { type: 'emit', name: 'dom-ready' },
    ]);
    expect(screen.queryByTestId('quit-button')).toBeNull();
  });

  it('keeps the old Stay Awake state and shows a toast when setting it fails', async () => {
    renderDesktop(
      stayAwakeBackend({
        SetStayAwakeActive: () => {
          throw new Error('inhibitor unavailable');
        },
      }),
    );
    await waitFor(() => expect(stayAwakeState()).toBe('off'));
    await userEvent.click(screen.getByTestId('stay-awake-toggle'));

    expect((await screen.findByTestId('toast')).textContent).toContain('inhibitor unavailable');
    expect(stayAwakeState()).toBe('off');
  });

  it('calls any operation with JSON arguments and shows its result or error', async () => {
    const { fake } = renderDesktop();
    const name = screen.getByTestId('call-name');
    const args = screen.getByTestId('call-args');
    const run = async (op: string, json: string) => {
      fireEvent.change(name, { target: { value: op } });
      fireEvent.change(args, { target: { value: json } });
      await userEvent.click(screen.getByTestId('call-submit'));
    };

    await run('Echo', '[1, "two", {"three": 3}]');
    expect((await screen.findByTestId('call-result')).textContent).toBe(
      JSON.stringify([1, 'two', { three: 3 }], null, 2),
    );

    await run('Echo', '"single"');
    await waitFor(() =>
      expect(screen.getByTestId('call-result').textContent).toContain('"single"'),
    );

    await run('Nope', '[]');
    expect((await screen.findByTestId('call-error')).textContent).toBe('Unknown operation: Nope');
    expect((await screen.findByTestId('toast')).textContent).toContain(
      'Nope: Unknown operation: Nope',
    );

    const before = fake.sent.length;
    await run('Echo', '[1,');
    expect(screen.getByTestId('call-error').textContent).toMatch(/^Arguments must be JSON/);
    expect(fake.sent).toHaveLength(before);
  });

  it('lists events newest first, keeping the last ones', async () => {
    const { fake } = renderDesktop();
    await waitFor(() => expect(stayAwakeState()).toBe('off'));
    fireEvent.click(screen.getByTestId('event-clear'));

    act(() => {
      fake.host().event('bare');
      for (let i = 1; i <= EVENT_LOG_LIMIT + 5; i++) fake.host().event('tick', { i });
    });

    const items = screen.getAllByTestId('event-item');
    expect(items).toHaveLength(EVENT_LOG_LIMIT);
    expect(items[0]?.textContent).toContain(`{"i":${EVENT_LOG_LIMIT + 5}}`);
    expect(items.at(-1)?.textContent).toContain('{"i":6}');

    act(() => fake.host().event('bare'));
    const newest = screen.getAllByTestId('event-item')[0]!;
    expect(newest.getAttribute('data-event-name')).toBe('bare');
    expect(newest.querySelector('[data-testid="event-value"]')?.textContent).toBe('—');
  });
});

describe('main screen (browser host)', () => {
  function renderBrowser(allowQuit: boolean) {
    const backend = fakeHttpBackend({ operations: stayAwakeBackend(), quit: () => allowQuit });
    const bridge = createBridge({ window: {}, fetch: backend.fetch, reconnectDelayMs: 1 });
    const close = vi.spyOn(bridge, 'close');
    render(<App bridge={bridge} />);
    return { backend, close };
  }

  it('reports a refused quit and keeps running', async () => {
    const { backend } = renderBrowser(false);
    await userEvent.click(screen.getByTestId('quit-button'));
    expect((await screen.findByTestId('quit-status')).textContent).toContain('Quit refused');
    expect(screen.getByTestId('shell')).toBeTruthy();
    expect(backend.to('/bridge/quit')).toHaveLength(1);
  });

  it('shows the closed screen once the app has quit', async () => {
    const { close } = renderBrowser(true);
    await userEvent.click(screen.getByTestId('quit-button'));
    expect((await screen.findByTestId('closed-screen')).textContent).toBe(
      'Cuvelo has been closed.',
    );
    expect(close).toHaveBeenCalled();
  });
});
