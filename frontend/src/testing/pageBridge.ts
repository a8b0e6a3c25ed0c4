// Test fakes of the bridge answer plain names with plain values, as the transports do; the page's
// code sees them through the contract's types, as it sees the real bridge.
import type { Bridge, RawBridge } from '../bridge';

export type RawCall = (name: string, ...args: unknown[]) => Promise<unknown>;

export function asPageBridge<K extends keyof RawBridge & keyof Bridge>(
  raw: Pick<RawBridge, K>,
): Pick<Bridge, K> {
  return raw as unknown as Pick<Bridge, K>;
}
