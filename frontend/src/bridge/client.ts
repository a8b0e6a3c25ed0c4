import { createDesktopTransport, findMessageHandler, type HostCallbacks } from './desktop';
import { createHttpTransport, type HttpTransport } from './http';
import type {
  EmitArgs,
  EventName,
  Listener,
  OpArgs,
  OpName,
  OpResult,
  PageEventName,
} from './contract';
import { EventHub } from './hub';
import {
  BridgeError,
  type AnyListener,
  type ConnectionState,
  type EventListener,
  type Transport,
  type TransportKind,
  type Unsubscribe,
} from './types';

/** The bridge by plain names and JSON values: what the transports speak. */
export interface RawBridge {
  readonly kind: TransportKind;
  /** Runs a backend operation; rejects with a BridgeError carrying the backend's message. */
  call(name: string, ...args: unknown[]): Promise<unknown>;
  on(name: string, cb: EventListener): Unsubscribe;
  once(name: string, cb: EventListener): Unsubscribe;
  /** Every event: from the backend, and the page's own emits. */
  onAny(cb: AnyListener): Unsubscribe;
  /** Notifies this page's listeners and the backend. Omit `value` for an event without one. */
  emit(name: string, value?: unknown): void;
  /** Background failures that no caller awaits (emit delivery, the event stream giving up). */
  onError(cb: (error: Error) => void): Unsubscribe;
  connection(): ConnectionState;
  onConnection(cb: (state: ConnectionState) => void): Unsubscribe;
  /**
   * Browser host only: the backend is gone. Its event stream ended and the attempt to open it
   * again found no server, or a request found none (no HTTP answer, unlike an operation that
   * fails). Over again once the stream opens or a request is answered. The desktop host's
   * backend cannot go without its page, so there this is never true.
   */
  backendLost(): boolean;
  onBackendLost(cb: (lost: boolean) => void): Unsubscribe;
  /** Browser host only: answers a `host-dialog` with a button caption, a path, or "" for cancel. */
  answerDialog(id: string, answer: string): Promise<void>;
  /** Browser host only: asks the app to quit; false if it refused. */
  quit(): Promise<boolean>;
  /** Stops the backend event feed (after the app has quit). */
  close(): void;
}

/** The bridge as the page uses it: names, arguments, results and event values of the contract. */
export interface Bridge extends Omit<RawBridge, 'call' | 'on' | 'once' | 'emit'> {
  /** Runs a backend operation; rejects with a BridgeError carrying the backend's message. */
  call<K extends OpName>(name: K, ...args: OpArgs<K>): Promise<OpResult<K>>;
  on<E extends EventName>(name: E, cb: Listener<E>): Unsubscribe;
  once<E extends EventName>(name: E, cb: Listener<E>): Unsubscribe;
  /** Notifies this page's listeners and the backend. */
  emit<E extends PageEventName>(name: E, ...value: EmitArgs<E>): void;
}

/**
 * Gives a raw bridge the contract's types. The one place where the backend's JSON is taken to
 * be what the contract says; the contract test keeps the names equal to the backend's.
 */
export function typedBridge(raw: RawBridge): Bridge {
  return raw as unknown as Bridge;
}

export interface BridgeEnvironment {
  /** The window whose `webkit.messageHandlers` is probed and that receives `__cuvelo_host`. */
  window: object;
  fetch?: typeof fetch;
  reconnectDelayMs?: number;
}

type HostWindow = { __cuvelo_host?: HostCallbacks };

export function createBridge(env: BridgeEnvironment): RawBridge {
  const errorListeners = new Set<(error: Error) => void>();
  const connectionListeners = new Set<(state: ConnectionState) => void>();
  const lostListeners = new Set<(lost: boolean) => void>();

  const reportError = (error: unknown) => {
    const err = error instanceof Error ? error : new Error(String(error));
    console.error('[bridge]', err);
    for (const cb of [...errorListeners]) cb(err);
  };

  const hub = new EventHub(reportError);
  const deliver = (name: string, hasValue: boolean, value?: unknown) =>
    hub.dispatch(
      hasValue
        ? { name, hasValue, value, origin: 'backend' }
        : { name, hasValue, origin: 'backend' },
    );

  let state: ConnectionState = 'connecting';
  const setState = (next: ConnectionState) => {
    if (next === state) return;
    state = next;
    for (const cb of [...connectionListeners]) cb(next);
  };

  let lost = false;
  const setReachable = (reachable: boolean) => {
    if (lost === !reachable) return;
    lost = !reachable;
    for (const cb of [...lostListeners]) cb(lost);
  };

  let transport: Transport;
  let http: HttpTransport | undefined;
  let host: HostCallbacks;

  const handler = findMessageHandler(env.window);
  if (handler) {
    ({ transport, host } = createDesktopTransport(handler, deliver));
    state = 'open';
  } else {
    const fetchFn = env.fetch ?? globalThis.fetch.bind(globalThis);
    http = createHttpTransport({
      fetch: fetchFn,
      deliver,
      onConnection: setState,
      onError: reportError,
      onReachable: setReachable,
      reconnectDelayMs: env.reconnectDelayMs,
    });
    transport = http;
    // The desktop host never calls these here, but keep the object defined so
    // a stray host callback cannot throw.
    host = {
      resolve: (id) => console.warn(`[bridge] unexpected host reply ${String(id)}`),
      event: (name, ...rest) => deliver(name, rest.length > 0 && rest[0] !== undefined, rest[0]),
    };
  }
  (env.window as HostWindow).__cuvelo_host = host;

  const browserOnly = (what: string) =>
    Promise.reject(new BridgeError(`${what} is only available in the browser host`));

  return {
    kind: transport.kind,
    call: (name, ...args) => transport.call(name, args),
    on(name, cb) {
      transport.start();
      return hub.on(name, cb);
    },
    once(name, cb) {
      transport.start();
      return hub.on(name, cb, true);
    },
    onAny(cb) {
      transport.start();
      return hub.onAny(cb);
    },
    emit(name, value) {
      const hasValue = value !== undefined;
      transport.send(name, hasValue, value).catch(reportError);
      hub.dispatch(
        hasValue ? { name, hasValue, value, origin: 'page' } : { name, hasValue, origin: 'page' },
      );
    },
    onError(cb) {
      errorListeners.add(cb);
      return () => errorListeners.delete(cb);
    },
    connection: () => state,
    onConnection(cb) {
      connectionListeners.add(cb);
      return () => connectionListeners.delete(cb);
    },
    backendLost: () => lost,
    onBackendLost(cb) {
      lostListeners.add(cb);
      return () => lostListeners.delete(cb);
    },
    answerDialog: (id, answer) =>
      http ? http.answerDialog(id, answer) : browserOnly('Answering host dialogs'),
    quit: () => (http ? http.quit() : browserOnly('Quit')),
    close() {
      transport.close();
    },
  };
}
