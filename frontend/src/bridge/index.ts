import { createBridge, type Bridge } from './client';
import type { AnyListener, EventListener, Unsubscribe } from './types';

export { createBridge } from './client';
export type { Bridge, BridgeEnvironment } from './client';
export * from './types';

/**
 * The page's bridge. Created when this module loads so that
 * `window.__cuvelo_host` exists before the desktop host sends anything; the
 * browser's event stream only opens once something subscribes.
 */
export const bridge: Bridge = createBridge({ window });

export const call = (name: string, ...args: unknown[]): Promise<unknown> =>
  bridge.call(name, ...args);
export const on = (name: string, cb: EventListener): Unsubscribe => bridge.on(name, cb);
export const once = (name: string, cb: EventListener): Unsubscribe => bridge.once(name, cb);
export const onAny = (cb: AnyListener): Unsubscribe => bridge.onAny(cb);
export const emit = (name: string, value?: unknown): void => bridge.emit(name, value);
