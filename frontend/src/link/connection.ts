import type { TallyState } from '../vmix/tallyStore';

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
 * How the side panel marks one input. While vMix is live and the activity feed reports a tally,
 * the feed decides, as it does for the timeline's buttons: the last state read may be several
 * cuts old. Until the feed has reported one (its port out of reach), and for a mock file, the
 * last state read decides. A lost vMix shows no stale red or green as if it were still on air.
 */
export function panelTally(
  inputNumber: number,
  feed: { heard: boolean; state: TallyState },
  state: { active?: string; preview?: string } | null,
  connected: boolean,
  mock: boolean,
  /** The feed lost vMix: neither it nor the last state read knows what is on air now. */
  tallyLost = false,
): 'program' | 'preview' | '' {
  if ((!connected || tallyLost) && !mock) return '';
  if (feed.heard && !mock) return feed.state ?? '';
  if (!state) return '';
  if (String(inputNumber) === state.active) return 'program';
  return String(inputNumber) === state.preview ? 'preview' : '';
}

/** What the page says about the main instance. */
export type LinkStatus = 'mock' | 'connected' | 'tally-lost' | 'disconnected';

/**
 * The main instance's status as shown. `connected` is the HTTP bookkeeping above; a feed that
 * lost vMix (closed or silent) while HTTP still answers is no live link: the tally it would
 * give is gone, so the page says so instead of "connected".
 */
export function linkStatus(connected: boolean, mock: boolean, tallyLost: boolean): LinkStatus {
  if (mock) return 'mock';
  if (!connected) return 'disconnected';
  return tallyLost ? 'tally-lost' : 'connected';
}

/** The status's text key and its badge class. */
export const LINK_STATUS_VIEW: Record<LinkStatus, { text: string; className: string }> = {
  mock: { text: 'mock.mockBadge', className: 'mock' },
  connected: { text: 'app.connected', className: 'on' },
  'tally-lost': { text: 'app.tallyLost', className: 'warn' },
  disconnected: { text: 'app.disconnected', className: 'off' },
};

/**
 * Whether the feed's tally may frame inputs: the main instance is live (on, not a file), the
 * feed has not lost it, and the backend that relays the feed is there at all. Otherwise every
 * frame is cleared: an old program shown red is worse than none.
 */
export function tallyIsLive(p: {
  enabled: boolean;
  mock: boolean;
  feedLost: boolean;
  backendLost: boolean;
}): boolean {
  return p.enabled && !p.mock && !p.feedLost && !p.backendLost;
}
