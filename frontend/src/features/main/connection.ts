/** Connection bookkeeping of one vMix instance. */
export interface LinkState {
  connected: boolean;
  failures: number;
}

export const INITIAL_LINK: LinkState = { connected: false, failures: 0 };

/** Failures in a row after which an instance counts as disconnected. */
export const FAILURE_LIMIT = 3;

/**
 * One probe's outcome: a success resets the count and connects; a failure
 * counts, and only the third in a row disconnects, so a single lost answer on
 * a busy network does not flash the whole UI into "Disconnected".
 */
export function afterProbe(link: LinkState, success: boolean): LinkState {
  if (success) return { connected: true, failures: 0 };
  const failures = link.failures + 1;
  return { connected: failures >= FAILURE_LIMIT ? false : link.connected, failures };
}
