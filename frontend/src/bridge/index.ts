import { createBridge, typedBridge, type Bridge } from './client';
import type {
  EmitArgs,
  EventName,
  Listener,
  OpArgs,
  OpName,
  OpResult,
  PageEventName,
} from './contract';
import type { AnyListener, Unsubscribe } from './types';

export { createBridge, typedBridge } from './client';
export type { Bridge, BridgeEnvironment, RawBridge } from './client';
export type * from './contract';
export * from './types';

/**
 * The page's bridge. Created when this module loads so that
 * `window.__cuvelo_host` exists before the desktop host sends anything; the
 * browser's event stream only opens once something subscribes.
 */
export const bridge: Bridge = typedBridge(createBridge({ window }));

export const call = <K extends OpName>(name: K, ...args: OpArgs<K>): Promise<OpResult<K>> =>
  bridge.call(name, ...args);
export const on = <E extends EventName>(name: E, cb: Listener<E>): Unsubscribe =>
  bridge.on(name, cb);
export const once = <E extends EventName>(name: E, cb: Listener<E>): Unsubscribe =>
  bridge.once(name, cb);
export const onAny = (cb: AnyListener): Unsubscribe => bridge.onAny(cb);
export const emit = <E extends PageEventName>(name: E, ...value: EmitArgs<E>): void =>
  bridge.emit(name, ...value);
