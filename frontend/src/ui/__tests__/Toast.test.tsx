import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider, useToast, type ToastApi } from '../Toast';

function setup() {
  const log = vi.fn();
  let api: ToastApi | null = null;
  function Grab() {
    api = useToast();
    return null;
  }
  render(
    <ToastProvider log={log}>
      <Grab />
    </ToastProvider>,
  );
  return {
    log,
    show: (...args: Parameters<ToastApi['show']>) => {
      act(() => api!.show(...args));
    },
  };
}

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows one toast for one action announced several times', () => {
    const { log, show } = setup();
    // A quick save: the page's own toast, then the backend's "file-saved" twice.
    show('Plan saved', 'success');
    show('Plan saved', 'success');
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    show('Plan saved', 'success');
    expect(screen.getAllByTestId('toast')).toHaveLength(1);
    expect(log).toHaveBeenCalledTimes(1);

    // The repeat restarted its time: still there 2.5 s after the first one would have gone.
    act(() => {
      vi.advanceTimersByTime(2500);
    });
    expect(screen.getAllByTestId('toast')).toHaveLength(1);
    act(() => {
      vi.advanceTimersByTime(600);
    });
    expect(screen.queryAllByTestId('toast')).toHaveLength(0);

    // Another text or level is another toast.
    show('Plan saved', 'success');
    show('Plan saved', 'info');
    show('Plan closed', 'success');
    expect(screen.getAllByTestId('toast')).toHaveLength(3);
  });

  it.each([
    ['❌ Connection error: refused', 'error', '❌ Connection error: refused'],
    ['✅ Server reachable and working!', 'success', '✅ Server reachable and working!'],
    ['⚠️ Check the cable', 'info', '⚠️ Check the cable'],
    ['Connection failed!', 'error', '❌Connection failed!'],
    ['✂️ Cut executed', 'success', '✅✂️ Cut executed'],
  ])('shows "%s" (%s) with one status icon', (text, level, shown) => {
    const { show } = setup();
    show(text, level);
    expect(screen.getByTestId('toast').textContent).toBe(shown);
  });
});

describe('toast placement', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    // The main view's and the row buttons' toasts share the lane clear of header and toolbar.
    [undefined, 'toasts-lane'],
    ['right', 'toasts-right'],
    ['bottom-right', 'toasts-lane'],
  ] as const)('a toast placed %s lands in the column %s', (placement, column) => {
    const { show } = setup();
    show('Cut executed', 'success', 3000, placement);
    const toast = screen.getByTestId('toast');
    expect(toast.parentElement?.classList.contains(column)).toBe(true);
    // The same text from another place is another toast (a row button and the main view).
    show('Cut executed', 'success', 3000, placement === 'bottom-right' ? 'left' : 'bottom-right');
    expect(screen.getAllByTestId('toast')).toHaveLength(2);
  });
});

describe("a toast's button", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs its action once and closes the toast; a click elsewhere on the toast only closes it', () => {
    const { show } = setup();
    const run = vi.fn();
    show('Lock the timeline?', 'info', 8000, 'left', { label: 'Lock', run, testId: 'offer' });
    act(() => screen.getByTestId('offer').click());
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('toast')).toBeNull();

    show('Lock the timeline?', 'info', 8000, 'left', { label: 'Lock', run, testId: 'offer' });
    act(() => screen.getByTestId('toast').click());
    expect(screen.queryByTestId('toast')).toBeNull();
    expect(run).toHaveBeenCalledTimes(1);
  });
});
