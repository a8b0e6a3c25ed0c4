// Stand-ins for the two hosts the bridge talks to, for tests only.
import { vi } from 'vitest';
import type { HostCallbacks } from '../bridge/desktop';

export type Operations = Record<string, (...args: unknown[]) => unknown>;

function runOperation(operations: Operations, name: string, args: unknown[]) {
  const op = operations[name];
  if (!op) return { ok: false, error: `Unknown operation: ${name}` };
  try {
    return { ok: true, result: op(...args) ?? null };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

export interface SentMessage {
  type: 'call' | 'emit';
  id?: number;
  name: string;
  args?: unknown[];
  value?: unknown;
}

/**
 * A window as the GTK/WebKit host presents it. With `operations`, calls are
 * answered asynchronously like the real host does; without, the test answers
 * them through `host().resolve`.
 */
export function fakeDesktopHost(operations?: Operations) {
  const sent: SentMessage[] = [];
  const win: {
    webkit: { messageHandlers: { cuvelo: { postMessage: (m: string) => void } } };
    __cuvelo_host?: HostCallbacks;
  } = {
    webkit: {
      messageHandlers: {
        cuvelo: {
          postMessage: vi.fn((raw: string) => {
            const msg = JSON.parse(raw) as SentMessage;
            sent.push(msg);
            if (operations && msg.type === 'call') {
              const reply = runOperation(operations, msg.name, msg.args ?? []);
              setTimeout(() => win.__cuvelo_host?.resolve(msg.id!, reply), 0);
            }
          }),
        },
      },
    },
  };
  return {
    window: win,
    sent,
    host(): HostCallbacks {
      if (!win.__cuvelo_host) throw new Error('the bridge did not install __cuvelo_host');
      return win.__cuvelo_host;
    },
  };
}

export interface RecordedRequest {
  path: string;
  init: RequestInit | undefined;
  body: unknown;
}

/** Controls one `/bridge/events` response. */
export interface FakeStream {
  push(text: string): void;
  end(): void;
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

/**
 * `fetch` for the browser host. `/bridge/call` runs `operations`; each request
 * to `/bridge/events` opens a stream the test feeds through `streams`.
 * `respond` overrides the reply for a path.
 */
export function fakeHttpBackend(
  options: {
    operations?: Operations;
    quit?: () => boolean;
    respond?: (path: string, body: unknown) => Response | Promise<Response> | undefined;
    eventsStatus?: number;
  } = {},
) {
  const requests: RecordedRequest[] = [];
  const streams: FakeStream[] = [];
  const encoder = new TextEncoder();

  const fetchFn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const path =
      typeof input === 'string' ? input : input instanceof URL ? input.pathname : input.url;
    const raw =
      typeof init?.body === 'string'
        ? init.body
        : init?.body instanceof Blob
          ? await init.body.text()
          : undefined;
    const body = raw === undefined ? undefined : (JSON.parse(raw) as unknown);
    requests.push({ path, init, body });

    const custom = await options.respond?.(path, body);
    if (custom) return custom;

    switch (path) {
      case '/bridge/call': {
        const { name, args } = body as { name: string; args: unknown[] };
        return json(runOperation(options.operations ?? {}, name, args));
      }
      case '/bridge/emit':
      case '/bridge/dialog':
        return json({ ok: true, result: null });
      case '/bridge/quit':
        return json({ ok: true, result: options.quit?.() ?? false });
      case '/bridge/events': {
        if (options.eventsStatus) return new Response('', { status: options.eventsStatus });
        let controller!: ReadableStreamDefaultController<Uint8Array>;
        const stream = new ReadableStream<Uint8Array>({
          start(c) {
            controller = c;
          },
        });
        streams.push({
          push: (text) => controller.enqueue(encoder.encode(text)),
          end: () => controller.close(),
        });
        return new Response(stream, { headers: { 'Content-Type': 'text/event-stream' } });
      }
      default:
        return new Response('not found', { status: 404 });
    }
  });

  return {
    fetch: fetchFn as unknown as typeof fetch,
    requests,
    streams,
    /** Requests to one path, in order. */
    to: (path: string) => requests.filter((r) => r.path === path),
  };
}
