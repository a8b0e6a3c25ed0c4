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

/**
 * The activity feed says whether it hears the main vMix. A lost feed means
 * vMix closed the connection or stopped answering for 3 s: that is no busy
 * network, so the instance is disconnected at once instead of after three
 * failed refreshes (up to 15 minutes at the default period). A feed that hears
 * vMix again changes nothing here: the reconnect probe confirms it over HTTP.
 */
export function afterFeedLink(link: LinkState, feedConnected: boolean): LinkState {
  if (feedConnected) return link;
  return { connected: false, failures: Math.max(link.failures, FAILURE_LIMIT) };
}

/** What the light probe needs to know about one instance. */
export interface LightProbeInput {
  enabled: boolean;
  link: LinkState;
  mock: boolean;
  /** The activity feed hears this instance (only ever true for the main one). */
  feedConnected: boolean;
}

/**
 * Whether a connected instance is checked by the light probe: only when
 * nothing else would notice it going away soon, that is when the activity feed
 * does not hear it. A lost instance is left to the reconnect probe, a mock
 * file has no connection to lose.
 */
export function needsLightProbe(p: LightProbeInput): boolean {
  return p.enabled && p.link.connected && !p.mock && !p.feedConnected;
}

/** A failed light probe disconnects at once, for the same reason as a lost feed. */
export function afterLightProbe(link: LinkState, success: boolean): LinkState {
  return success ? link : afterFeedLink(link, false);
}

/**
 * Program and preview as the side panel marks them: only while they describe a
 * live vMix (or the mock file stands in for it). A lost vMix shows no stale red
 * or green as if it were still on air.
 */
export function tallyMarks(
  state: { active?: string; preview?: string } | null,
  connected: boolean,
  mock: boolean,
): { program?: string; preview?: string } {
  if (!state || (!connected && !mock)) return {};
  return { program: state.active, preview: state.preview };
}
