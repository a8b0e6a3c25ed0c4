import { describe, expect, it, vi } from 'vitest';
import { createBridge } from '../client';
import { fakeHttpBackend } from '../../testing/fakeHosts';

function browserBridge(backend: ReturnType<typeof fakeHttpBackend>) {
  return createBridge({ window: {}, fetch: backend.fetch, reconnectDelayMs: 1 });
}

describe('browser transport: calls', () => {
  it('posts name and args same-origin and resolves with the result', async () => {
    const backend = fakeHttpBackend({
      operations: { Add: (a, b) => (a as number) + (b as number) },
    });
    const bridge = browserBridge(backend);

    expect(bridge.kind).toBe('browser');
    await expect(bridge.call('Add', 2, 3)).resolves.toBe(5);

    const [req] = backend.to('/bridge/call');
    expect(req?.init).toMatchObject({ method: 'POST', credentials: 'same-origin' });
    expect(req?.body).toEqual({ name: 'Add', args: [2, 3] });
  });

  it.each([
    { what: 'a small call goes as a string', size: 100, kind: 'string' },
    { what: 'a plan-sized one as a Blob', size: 200_000, kind: 'Blob' },
  ])('$what, and the backend gets the same JSON', async ({ size, kind }) => {
    const backend = fakeHttpBackend({ operations: { Echo: (text) => (text as string).length } });
    const text = 'ü'.repeat(size);
    await expect(browserBridge(backend).call('Echo', text)).resolves.toBe(size);
    const [req] = backend.to('/bridge/call');
    expect(req?.body).toEqual({ name: 'Echo', args: [text] });
    expect(req?.init?.body instanceof Blob ? 'Blob' : typeof req?.init?.body).toBe(kind);
    expect(req?.init?.headers).toEqual({ 'Content-Type': 'application/json' });
  });

  it.each([
    {
      what: 'an error reply',
      response: () => Response.json({ ok: false, error: 'Unknown operation: Nope' }),
      message: /^Unknown operation: Nope$/,
    },
    {
      what: 'a non-2xx status with a text body',
      response: () =>
        new Response('backend exploded', { status: 500, statusText: 'Internal Server Error' }),
      message: /Nope: HTTP 500 Internal Server Error — backend exploded/,
    },
    {
      what: 'a non-2xx status with an error reply',
      response: () => Response.json({ ok: false, error: 'bad token' }, { status: 401 }),
      message: /Nope: HTTP 401.*bad token/,
    },
    {
      what: 'a body that is not JSON',
      response: () => new Response('<html>', { status: 200 }),
      message: /Nope: reply is not JSON \(HTTP 200\)/,
    },
    {
      what: 'JSON without an ok flag',
      response: () => Response.json({ result: 1 }),
      message: /Nope: malformed reply/,
    },
    {
      what: 'a network failure',
      response: () => Promise.reject(new TypeError('Failed to fetch')),
      message: /Nope: backend not reachable \(Failed to fetch\)/,
    },
  ])('rejects on $what', async ({ response, message }) => {
    const backend = fakeHttpBackend({
      respond: (path) => (path === '/bridge/call' ? response() : undefined),
    });
    const call = browserBridge(backend).call('Nope');
    await expect(call).rejects.toThrow(message);
    await expect(call).rejects.toMatchObject({ name: 'BridgeError', operation: 'Nope' });
  });
});

describe('browser transport: events', () => {
  it('delivers named events with and without a value, honouring once and unsubscribe', async () => {
    const backend = fakeHttpBackend();
    const bridge = browserBridge(backend);
    const changed = vi.fn();
    const first = vi.fn();
    const dropped = vi.fn();
    const any = vi.fn();

    bridge.on('changed', changed);
    bridge.once('changed', first);
    const off = bridge.on('changed', dropped);
    bridge.onAny(any);
    off();

    expect(backend.to('/bridge/events')).toHaveLength(1); // one stream for all subscribers
    await vi.waitFor(() => expect(backend.streams).toHaveLength(1));
    expect(backend.to('/bridge/events')[0]?.init).toMatchObject({ credentials: 'same-origin' });
    const stream = backend.streams[0]!;
    stream.push('event: changed\ndata: {"n":1}\n\n');
    stream.push(': keep-alive\n\nevent: changed\ndata:\n\n');
    stream.push('event: other\r\ndata: "x"\r\n\r\n');

    await vi.waitFor(() => expect(any).toHaveBeenCalledTimes(3));
    expect(changed.mock.calls).toEqual([[{ n: 1 }], []]); // no value: called with no argument
    expect(first.mock.calls).toEqual([[{ n: 1 }]]);
    expect(dropped).not.toHaveBeenCalled();
    expect(any.mock.calls.map(([e]) => e as unknown)).toEqual([
      { name: 'changed', hasValue: true, value: { n: 1 }, origin: 'backend' },
      { name: 'changed', hasValue: false, origin: 'backend' },
      { name: 'other', hasValue: true, value: 'x', origin: 'backend' },
    ]);
    expect(bridge.connection()).toBe('open');
  });

  it('reconnects when the stream ends', async () => {
    const backend = fakeHttpBackend();
    const bridge = browserBridge(backend);
    const seen = vi.fn();
    bridge.on('tick', seen);

    await vi.waitFor(() => expect(backend.streams).toHaveLength(1));
    backend.streams[0]!.end();
    await vi.waitFor(() => expect(backend.streams).toHaveLength(2));
    backend.streams[1]!.push('event: tick\ndata: 2\n\n');
    await vi.waitFor(() => expect(seen).toHaveBeenCalledWith(2));
    bridge.close();
  });

  it('gives up and reports when the event stream is refused', async () => {
    const backend = fakeHttpBackend({ eventsStatus: 401 });
    const bridge = browserBridge(backend);
    const errors = vi.fn();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.onError(errors);
    bridge.on('x', () => {});

    await vi.waitFor(() => expect(bridge.connection()).toBe('closed'));
    expect(errors.mock.calls[0]?.[0]).toMatchObject({
      message: expect.stringContaining('HTTP 401') as unknown,
    });
    await new Promise((r) => setTimeout(r, 20));
    expect(backend.to('/bridge/events')).toHaveLength(1);
  });
});

describe('browser transport: a backend that is gone', () => {
  /** A backend that can die (every request then finds no server) and answer again. */
  function mortal() {
    const life = { dead: false, refuse: 0 };
    const backend = fakeHttpBackend({
      operations: {
        Ping: () => 'pong',
        Fail: () => {
          throw new Error('no plan open');
        },
      },
      respond: (path) => {
        if (life.dead) return Promise.reject(new TypeError('Failed to fetch'));
        if (life.refuse && path === '/bridge/call')
          return Response.json({ ok: false, error: 'bad token' }, { status: life.refuse });
        return undefined;
      },
    });
    const bridge = browserBridge(backend);
    const seen: boolean[] = [];
    bridge.onBackendLost((lost) => seen.push(lost));
    return { life, backend, bridge, seen };
  }

  it('is lost when the stream ends and cannot be opened again, and back once it opens', async () => {
    const { life, backend, bridge, seen } = mortal();
    bridge.on('tick', () => {});
    await vi.waitFor(() => expect(backend.streams).toHaveLength(1));
    expect(bridge.backendLost()).toBe(false);

    life.dead = true;
    backend.streams[0]!.end();
    await vi.waitFor(() => expect(bridge.backendLost()).toBe(true));
    // Still trying: a backend that comes back is heard again.
    life.dead = false;
    await vi.waitFor(() => expect(backend.streams).toHaveLength(2));
    await vi.waitFor(() => expect(bridge.backendLost()).toBe(false));
    expect(seen).toEqual([true, false]);
    bridge.close();
  });

  it.each([
    { what: 'an operation that fails', name: 'Fail', refuse: 0, lost: false },
    { what: 'a session refused (another backend)', name: 'Ping', refuse: 401, lost: true },
    { what: 'an answered call', name: 'Ping', refuse: 0, lost: false },
  ])('a call that finds no server makes it lost; then $what', async ({ name, refuse, lost }) => {
    const { life, bridge } = mortal();
    life.dead = true;
    await expect(bridge.call('Ping')).rejects.toMatchObject({ unreachable: true });
    expect(bridge.backendLost()).toBe(true);

    life.dead = false;
    life.refuse = refuse;
    await bridge.call(name).catch(() => undefined);
    expect(bridge.backendLost()).toBe(lost);
  });

  it('an operation failing is no lost backend', async () => {
    const { bridge, seen } = mortal();
    await expect(bridge.call('Fail')).rejects.toMatchObject({ unreachable: false });
    expect(bridge.backendLost()).toBe(false);
    expect(seen).toEqual([]);
  });
});

describe('browser transport: page events, dialogs and quit', () => {
  it('emit notifies local listeners and posts to the backend, omitting a missing value', async () => {
    const backend = fakeHttpBackend();
    const bridge = browserBridge(backend);
    const local = vi.fn();
    bridge.on('ping', local);

    bridge.emit('ping', { a: 1 });
    bridge.emit('ping');

    expect(local.mock.calls).toEqual([[{ a: 1 }], []]);
    await vi.waitFor(() => expect(backend.to('/bridge/emit')).toHaveLength(2));
    expect(backend.to('/bridge/emit').map((r) => r.body)).toEqual([
      { name: 'ping', value: { a: 1 } },
      { name: 'ping' },
    ]);
  });

  it('reports an emit the backend rejected', async () => {
    const backend = fakeHttpBackend({
      respond: (path) =>
        path === '/bridge/emit' ? new Response('nope', { status: 403 }) : undefined,
    });
    const bridge = browserBridge(backend);
    const errors = vi.fn();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.onError(errors);

    bridge.emit('dom-ready');
    await vi.waitFor(() => expect(errors).toHaveBeenCalledOnce());
    expect(String(errors.mock.calls[0]?.[0])).toMatch(/emit dom-ready: HTTP 403/);
  });

  it('answers dialogs and reports whether quitting was allowed', async () => {
    let allowQuit = false;
    const backend = fakeHttpBackend({ quit: () => allowQuit });
    const bridge = browserBridge(backend);

    await bridge.answerDialog('d1', 'Ja');
    expect(backend.to('/bridge/dialog')[0]?.body).toEqual({ id: 'd1', answer: 'Ja' });

    await expect(bridge.quit()).resolves.toBe(false);
    allowQuit = true;
    await expect(bridge.quit()).resolves.toBe(true);
    expect(backend.to('/bridge/quit')[0]?.init).toMatchObject({
      method: 'POST',
      credentials: 'same-origin',
    });
    expect(backend.to('/bridge/quit')[0]?.init?.body).toBeUndefined();
  });
});
