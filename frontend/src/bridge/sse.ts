/**
 * Server-sent events read over `fetch`.
 *
 * `EventSource` only hands out events whose names were subscribed to in
 * advance, but the page must see every backend event (the shell's event list
 * subscribes to all of them), so the stream is parsed here instead.
 */

export interface SseMessage {
  /** The `event:` field, or "message" when the server sent none. */
  name: string;
  /** The `data:` lines joined with "\n"; "" when there were none. */
  data: string;
}

/** Incremental parser for the text/event-stream format. */
export class SseParser {
  /** Reconnection delay the server asked for with a `retry:` field, in ms. */
  retry: number | undefined;

  private buffer = '';
  private eventName = '';
  private dataLines: string[] | null = null;

  constructor(private readonly onMessage: (message: SseMessage) => void) {}

  push(chunk: string): void {
    const buf = this.buffer + chunk;
    let lineStart = 0;
    let i = 0;
    while (i < buf.length) {
      const c = buf.charCodeAt(i);
      if (c !== 0x0a && c !== 0x0d) {
        i++;
        continue;
      }
      // A CR at the very end may be the first half of a CRLF split across chunks.
      if (c === 0x0d && i + 1 === buf.length) break;
      this.line(buf.slice(lineStart, i));
      i += c === 0x0d && buf.charCodeAt(i + 1) === 0x0a ? 2 : 1;
      lineStart = i;
    }
    this.buffer = buf.slice(lineStart);
  }

  private line(line: string): void {
    if (line === '') {
      this.dispatch();
      return;
    }
    if (line.startsWith(':')) return; // comment / keep-alive
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    switch (field) {
      case 'event':
        this.eventName = value;
        break;
      case 'data':
        (this.dataLines ??= []).push(value);
        break;
      case 'retry':
        if (/^\d+$/.test(value)) this.retry = Number(value);
        break;
      default:
        break; // `id` and unknown fields are not used
    }
  }

  private dispatch(): void {
    const name = this.eventName;
    const data = this.dataLines;
    this.eventName = '';
    this.dataLines = null;
    // A block with neither a name nor data (e.g. only `retry:`) is no event.
    if (name === '' && data === null) return;
    this.onMessage({ name: name || 'message', data: data ? data.join('\n') : '' });
  }
}

/** Turns an event's data into its value: empty means no value; non-JSON text stays a string. */
export function decodeEventData(data: string): { hasValue: boolean; value?: unknown } {
  if (data === '') return { hasValue: false };
  try {
    return { hasValue: true, value: JSON.parse(data) as unknown };
  } catch {
    return { hasValue: true, value: data };
  }
}

export interface EventStreamOptions {
  url: string;
  fetch: typeof fetch;
  onMessage: (message: SseMessage) => void;
  onState: (state: 'connecting' | 'open' | 'closed') => void;
  /** Called when the stream gives up for good (the server refused it). */
  onFatal: (error: Error) => void;
  /**
   * Called when an attempt to open the stream found no server at all (the request failed
   * without an HTTP answer): after a drop, that is a backend that has gone away.
   */
  onUnreachable?: () => void;
  signal: AbortSignal;
  /** Delay before the first reconnect, doubled after each failed attempt. */
  baseDelayMs?: number;
  maxDelayMs?: number;
}

const abortable = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done, { once: true });
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
  });

/**
 * Keeps one event stream open until `signal` aborts, reconnecting after drops.
 * 401/403 end it: a lost session does not come back by retrying.
 */
export async function runEventStream(opts: EventStreamOptions): Promise<void> {
  const base = opts.baseDelayMs ?? 1000;
  const max = opts.maxDelayMs ?? 15000;
  let failures = 0;
  let serverRetry: number | undefined;

  while (!opts.signal.aborted) {
    opts.onState('connecting');
    const parser = new SseParser(opts.onMessage);
    try {
      let res: Response;
      try {
        res = await opts.fetch(opts.url, {
          method: 'GET',
          credentials: 'same-origin',
          cache: 'no-store',
          headers: { Accept: 'text/event-stream' },
          signal: opts.signal,
        });
      } catch (error) {
        if (!opts.signal.aborted) opts.onUnreachable?.();
        throw error;
      }
      if (res.status === 401 || res.status === 403) {
        opts.onState('closed');
        opts.onFatal(new Error(`Backend event stream refused (HTTP ${res.status})`));
        return;
      }
      if (!res.ok || !res.body) throw new Error(`HTTP ${res.status}`);
      opts.onState('open');
      failures = 0;
      const reader = res.body.getReader();
      const decoder = new TextDecoder();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parser.push(decoder.decode(value, { stream: true }));
      }
    } catch {
      // Dropped, refused or aborted; the loop condition tells which.
      failures++;
    }
    serverRetry = parser.retry ?? serverRetry;
    if (opts.signal.aborted) break;
    opts.onState('connecting');
    const delay = Math.min(max, (serverRetry ?? base) * 2 ** Math.max(0, failures - 1));
    await abortable(delay, opts.signal);
  }
  opts.onState('closed');
}
