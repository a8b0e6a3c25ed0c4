import type { Services } from './services';

/**
 * Opens a web address in the system browser, or a folder ("file://…") in the
 * file manager, through the host. A browser page without a window of its own
 * opens it in a new tab instead.
 */
export async function openExternal(bridge: Services['bridge'], url: string): Promise<void> {
  if (bridge.kind === 'browser') {
    window.open(url, '_blank', 'noopener');
    return;
  }
  await bridge.call('BrowserOpenURL', url);
}
