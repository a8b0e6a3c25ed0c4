import type { Bridge } from '../bridge';
import type { VmixApiService } from './VmixApiService';

/** The two roads to the main vMix: the page's own client when it exists, and the backend. */
export interface VmixSendRoads {
  /** The main instance's `VmixApiService`; absent while the main instance is switched off. */
  service: Pick<VmixApiService, 'executeCommand'> | undefined;
  bridge: Pick<Bridge, 'call'>;
}

/**
 * Sends one vMix function to the main instance: through the page's client when it exists, else
 * through the backend's `SendVmixCommand("main", …)`. Resolves once vMix has taken it; rejects
 * with the client's error (or "<function> failed"), or the backend's message.
 *
 * One road per send, never both: a client send that failed may still have reached vMix (its
 * 5 s time-out fired while vMix was busy), and a second send through the backend would run a
 * toggle (a Cut, an overlay, PlayPause) twice on air. Nothing is retried.
 */
export async function sendVmixFunction(
  roads: VmixSendRoads,
  fn: string,
  params: Record<string, string> = {},
): Promise<void> {
  if (roads.service) {
    const reply = await roads.service.executeCommand(fn, params);
    if (!reply.success) throw new Error(reply.error || `${fn} failed`);
    return;
  }
  await roads.bridge.call('SendVmixCommand', 'main', fn, params);
}

/** The page's client's text for a function call its timer gave up on (kept for its callers). */
const CLIENT_TIMEOUT = /^vMix nicht erreichbar \(Timeout (\d+)ms\)$/;
/**
 * The backend's: `SendVmixCommand` hands on libcurl's own text. "Operation timed out" is the
 * time-out after the connection stood, so the request may have reached vMix; a time-out while
 * connecting ("Connection timed out …") never sent it and stays a plain failure.
 */
const BACKEND_TIMEOUT = /^Operation timed out after (\d+) milliseconds/;

/**
 * The time-out in ms when a send failed only because vMix did not answer in time, else null.
 * Such a send is not known to have failed: vMix may have carried it out after all, so the
 * operator is told that, and it is never sent again (a second Cut would cut back).
 */
export function sendTimeoutMs(error: unknown): number | null {
  const text = error instanceof Error ? error.message : String(error);
  const match = CLIENT_TIMEOUT.exec(text) ?? BACKEND_TIMEOUT.exec(text);
  return match ? Number(match[1]) : null;
}
