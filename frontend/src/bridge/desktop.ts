import { BridgeError, type Deliver, type Transport } from './types';

export interface MessageHandler {
  postMessage(message: string): void;
}

/** What the desktop host calls back into: `window.__cuvelo_host`. */
export interface HostCallbacks {
  resolve(id: number | string, reply: unknown): void;
  event(name: string, ...value: [unknown?]): void;
}

interface Pending {
  name: string;
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
}

export function findMessageHandler(win: unknown): MessageHandler | undefined {
  const handler = (win as { webkit?: { messageHandlers?: { cuvelo?: unknown } } } | undefined)
    ?.webkit?.messageHandlers?.cuvelo;
  return handler && typeof (handler as MessageHandler).postMessage === 'function'
    ? (handler as MessageHandler)
    : undefined;
}

function readReply(
  reply: unknown,
): { ok: true; result: unknown } | { ok: false; error: string } | undefined {
  let r = reply;
  if (typeof r === 'string') {
    try {
      r = JSON.parse(r) as unknown;
    } catch {
      return undefined;
    }
  }
  if (typeof r !== 'object' || r === null) return undefined;
  const { ok, result, error } = r as { ok?: unknown; result?: unknown; error?: unknown };
  if (ok === true) return { ok: true, result };
  if (ok === false) return { ok: false, error: typeof error === 'string' ? error : String(error) };
  return undefined;
}

/**
 * The GTK/WebKit host: requests go out through the `cuvelo` script message
 * handler, replies and events come back as calls on `window.__cuvelo_host`.
 */
export function createDesktopTransport(
  handler: MessageHandler,
  deliver: Deliver,
): { transport: Transport; host: HostCallbacks } {
  let nextId = 1;
  const pending = new Map<number, Pending>();

  const host: HostCallbacks = {
    resolve(id, reply) {
      const key = Number(id);
      const p = pending.get(key);
      if (!p) {
        console.warn(`[bridge] reply for unknown call id ${String(id)}`);
        return;
      }
      pending.delete(key);
      const r = readReply(reply);
      if (!r)
        p.reject(new BridgeError(`${p.name}: malformed reply from host`, { operation: p.name }));
      else if (r.ok) p.resolve(r.result);
      else p.reject(new BridgeError(r.error, { operation: p.name }));
    },
    event(name, ...rest) {
      const hasValue = rest.length > 0 && rest[0] !== undefined;
      deliver(name, hasValue, rest[0]);
    },
  };

  const transport: Transport = {
    kind: 'desktop',
    call(name, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, { name, resolve, reject });
        try {
          handler.postMessage(JSON.stringify({ type: 'call', id, name, args }));
        } catch (error) {
          pending.delete(id);
          const why = error instanceof Error ? error.message : String(error);
          reject(new BridgeError(`${name}: host not reachable (${why})`, { operation: name }));
        }
      });
    },
    send(name, hasValue, value) {
      const msg = hasValue ? { type: 'emit', name, value } : { type: 'emit', name };
      try {
        handler.postMessage(JSON.stringify(msg));
        return Promise.resolve();
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
    },
    start() {},
    close() {},
  };
  return { transport, host };
}
