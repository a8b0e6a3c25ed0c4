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
