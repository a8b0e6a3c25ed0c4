import { decodeEventData, runEventStream } from './sse';
import { BridgeError, type ConnectionState, type Deliver, type Transport } from './types';

export interface HttpTransportOptions {
  fetch: typeof fetch;
  deliver: Deliver;
  onConnection: (state: ConnectionState) => void;
  /** Failures nobody awaits (the event stream giving up). */
  onError: (error: Error) => void;
  /**
   * Whether the backend answers: false when a request found no server (no HTTP answer at all),
   * true again when the event stream opens or a request gets an answer of this session.
   */
  onReachable?: (reachable: boolean) => void;
  reconnectDelayMs?: number;
}

const MAX_DETAIL = 200;

/**
 * A request body from this size on goes to fetch as a Blob. Chromium copies a string body on
 * the page's thread at some 150 MB/s: an Add Cue on 2,000 cues (5 MB) spent 27 ms inside
 * fetch() with the string, 13 ms making the Blob and under 1 ms in fetch() with it.
 */
export const BLOB_BODY_FROM = 64 * 1024;

/**
 * POSTs to a bridge endpoint and unwraps its `{ok, result}` / `{ok, error}` reply.
 * `label` names the request in error messages (the operation, or the endpoint).
 */
async function post(
  fetchFn: typeof fetch,
  reachable: ((reachable: boolean) => void) | undefined,
  path: string,
  body: unknown,
  label: string,
  operation?: string,
): Promise<unknown> {
  const init: RequestInit = { method: 'POST', credentials: 'same-origin' };
  if (body !== undefined) {
    init.headers = { 'Content-Type': 'application/json' };
    const text = JSON.stringify(body);
    init.body =
      text.length >= BLOB_BODY_FROM ? new Blob([text], { type: 'application/json' }) : text;
  }
  let res: Response;
  try {
    res = await fetchFn(path, init);
  } catch (error) {
    const why = error instanceof Error ? error.message : String(error);
    reachable?.(false);
    throw new BridgeError(`${label}: backend not reachable (${why})`, {
      operation,
      unreachable: true,
    });
  }
  // 401/403: a server answers, but not for this page's session (a backend started anew has
  // another token), so the page is no less alone than before.
  if (res.status !== 401 && res.status !== 403) reachable?.(true);
  const text = await res.text().catch(() => '');
  let reply: unknown;
  let isJson = false;
  try {
    reply = JSON.parse(text) as unknown;
    isJson = true;
  } catch {
    // handled below
  }
  const status = res.status;
  const errorText =
    isJson && typeof reply === 'object' && reply !== null && 'error' in reply
      ? String(reply.error)
      : undefined;

  if (!res.ok) {
    const detail = errorText ?? text.trim().slice(0, MAX_DETAIL);
    const statusText = res.statusText ? ` ${res.statusText}` : '';
    throw new BridgeError(`${label}: HTTP ${status}${statusText}${detail ? ` — ${detail}` : ''}`, {
      operation,
      status,
    });
  }
  if (!isJson) {
    throw new BridgeError(`${label}: reply is not JSON (HTTP ${status})`, { operation, status });
  }
  if (
    typeof reply !== 'object' ||
    reply === null ||
    typeof (reply as { ok?: unknown }).ok !== 'boolean'
  ) {
    throw new BridgeError(`${label}: malformed reply (HTTP ${status})`, { operation, status });
  }
  const r = reply as { ok: boolean; result?: unknown };
  if (!r.ok) throw new BridgeError(errorText ?? `${label} failed`, { operation, status });
  return r.result;
}

export interface HttpTransport extends Transport {
  answerDialog(id: string, answer: string): Promise<void>;
  quit(): Promise<boolean>;
}

/** Talks to `cuvelo --serve` over same-origin HTTP; auth rides on the session cookie. */
export function createHttpTransport(opts: HttpTransportOptions): HttpTransport {
  const fetchFn = opts.fetch;
  let stream: AbortController | null = null;
  let closed = false;

  return {
    kind: 'browser',

    call(name, args) {
      return post(fetchFn, opts.onReachable, '/bridge/call', { name, args }, name, name);
    },

    async send(name, hasValue, value) {
      await post(
        fetchFn,
        opts.onReachable,
        '/bridge/emit',
        hasValue ? { name, value } : { name },
        `emit ${name}`,
      );
    },

    start() {
      if (stream || closed) return;
      stream = new AbortController();
      void runEventStream({
        url: '/bridge/events',
        fetch: fetchFn,
        signal: stream.signal,
        baseDelayMs: opts.reconnectDelayMs,
        onState: (state) => {
          opts.onConnection(state);
          if (state === 'open') opts.onReachable?.(true);
        },
        onFatal: opts.onError,
        onUnreachable: () => opts.onReachable?.(false),
        onMessage: ({ name, data }) => {
          const { hasValue, value } = decodeEventData(data);
          opts.deliver(name, hasValue, value);
        },
      });
    },

    close() {
      closed = true;
      stream?.abort();
    },

    async answerDialog(id, answer) {
      await post(fetchFn, opts.onReachable, '/bridge/dialog', { id, answer }, 'dialog answer');
    },

    async quit() {
      const result = await post(fetchFn, opts.onReachable, '/bridge/quit', undefined, 'quit');
      return result === true;
    },
  };
}
