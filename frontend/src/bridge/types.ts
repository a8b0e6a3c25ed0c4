/** Called with the event's value, or with no argument for an event that carries none. */
export type EventListener = (value?: unknown) => void;

export type Unsubscribe = () => void;

export type TransportKind = 'desktop' | 'browser';

/** Where an event came from: the backend, or this page's own `emit`. */
export type EventOrigin = 'backend' | 'page';

export interface BridgeEvent {
  name: string;
  hasValue: boolean;
  value?: unknown;
  origin: EventOrigin;
}

export type AnyListener = (event: BridgeEvent) => void;

/** State of the backend event feed. The desktop host pushes events directly, so it is always open. */
export type ConnectionState = 'connecting' | 'open' | 'closed';

/** Hands one backend event to the page's listeners. */
export type Deliver = (name: string, hasValue: boolean, value?: unknown) => void;

export interface Transport {
  readonly kind: TransportKind;
  call(name: string, args: unknown[]): Promise<unknown>;
  /** Sends a page event to the backend. Resolves once the backend has accepted it. */
  send(name: string, hasValue: boolean, value?: unknown): Promise<void>;
  /** Begins receiving backend events. Safe to call more than once. */
  start(): void;
  /** Stops receiving backend events for good. */
  close(): void;
}

/** An operation the backend (or the transport on its way there) reported as failed. */
export class BridgeError extends Error {
  readonly operation: string | undefined;
  readonly status: number | undefined;
  /** The request found no backend at all (no HTTP answer), rather than an operation failing. */
  readonly unreachable: boolean;

  constructor(
    message: string,
    options: { operation?: string; status?: number; unreachable?: boolean } = {},
  ) {
    super(message);
    this.name = 'BridgeError';
    this.operation = options.operation;
    this.status = options.status;
    this.unreachable = options.unreachable ?? false;
  }
}
