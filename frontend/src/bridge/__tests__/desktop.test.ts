import { describe, expect, it, vi } from 'vitest';
import { createBridge } from '../client';
import { fakeDesktopHost } from '../../testing/fakeHosts';

function desktopBridge() {
  const fake = fakeDesktopHost();
  const bridge = createBridge({ window: fake.window });
  return { fake, bridge, host: fake.host() };
}

describe('desktop transport', () => {
  it('posts calls to the message handler and settles them by id', async () => {
    const { fake, bridge, host } = desktopBridge();
    expect(bridge.kind).toBe('desktop');

    const a = bridge.call('Open', '/shows/a.cuvelo');
    const b = bridge.call('GetStayAwakeActive');
    const c = bridge.call('Broken');
    expect(fake.sent).toEqual([
      { type: 'call', id: 1, name: 'Open', args: ['/shows/a.cuvelo'] },
      { type: 'call', id: 2, name: 'GetStayAwakeActive', args: [] },
      { type: 'call', id: 3, name: 'Broken', args: [] },
    ]);

    // Out of order, and one reply as a JSON string.
    host.resolve(2, { ok: true, result: true });
    host.resolve(3, { ok: false, error: 'disk full' });
    host.resolve('1', '{"ok":true,"result":{"rows":3}}');

    await expect(a).resolves.toEqual({ rows: 3 });
    await expect(b).resolves.toBe(true);
    await expect(c).rejects.toMatchObject({
      name: 'BridgeError',
      message: 'disk full',
      operation: 'Broken',
    });
  });

  it('rejects a call whose reply is malformed, and ignores replies nobody waits for', async () => {
    const { bridge, host } = desktopBridge();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const call = bridge.call('X');
    host.resolve(99, { ok: true, result: 1 });
    host.resolve(1, { result: 1 });
    await expect(call).rejects.toThrow(/X: malformed reply/);
    // Its backend lives as long as the page: a call that fails never means it is gone.
    expect(bridge.backendLost()).toBe(false);
  });

  it('delivers host events with and without a value', () => {
    const { bridge, host } = desktopBridge();
    const listener = vi.fn();
    const any = vi.fn();
    bridge.on('file-changed', listener);
    bridge.onAny(any);

    host.event('file-changed', { path: '/a' });
    host.event('file-changed');
    host.event('file-changed', null);

    expect(listener.mock.calls).toEqual([[{ path: '/a' }], [], [null]]);
    expect(any.mock.calls[1]).toEqual([
      { name: 'file-changed', hasValue: false, origin: 'backend' },
    ]);
  });

  it('emit notifies local listeners and posts to the host, omitting a missing value', () => {
    const { fake, bridge } = desktopBridge();
    const listener = vi.fn();
    const any = vi.fn();
    bridge.on('dom-ready', listener);
    bridge.onAny(any);

    bridge.emit('dom-ready');
    bridge.emit('selected', 3);

    expect(fake.window.webkit.messageHandlers.cuvelo.postMessage).toHaveBeenNthCalledWith(
      1,
      '{"type":"emit","name":"dom-ready"}',
    );
    expect(fake.sent[1]).toEqual({ type: 'emit', name: 'selected', value: 3 });
    expect(listener.mock.calls).toEqual([[]]);
    expect(any.mock.calls.map(([e]) => e as unknown)).toEqual([
      { name: 'dom-ready', hasValue: false, origin: 'page' },
      { name: 'selected', hasValue: true, value: 3, origin: 'page' },
    ]);
  });

  it('keeps dispatching when a listener throws or unsubscribes another', () => {
    const { bridge, host } = desktopBridge();
    const errors = vi.fn();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.onError(errors);
    const later = vi.fn();
    bridge.on('tick', () => {
      throw new Error('listener bug');
    });
    bridge.on('tick', () => offLater());
    const offLater = bridge.on('tick', later);
    const counted = vi.fn();
    bridge.on('tick', counted);

    host.event('tick', 1);
    host.event('tick', 2);

    expect(later).not.toHaveBeenCalled();
    expect(counted.mock.calls).toEqual([[1], [2]]);
    expect(errors).toHaveBeenCalledTimes(2);
  });

  it('has no dialogs or quit of its own', async () => {
    const { bridge } = desktopBridge();
    await expect(bridge.quit()).rejects.toThrow(/browser host/);
    await expect(bridge.answerDialog('1', 'OK')).rejects.toThrow(/browser host/);
  });
});

describe('the page bridge', () => {
  it('defines window.__cuvelo_host as soon as the module loads', async () => {
    type Host = { resolve?: unknown; event?: unknown };
    const w = window as unknown as { __cuvelo_host?: Host };
    delete w.__cuvelo_host;
    vi.resetModules();
    await import('../index');
    const host = w.__cuvelo_host as Host | undefined;
    expect(typeof host?.resolve).toBe('function');
    expect(typeof host?.event).toBe('function');
  });
});
