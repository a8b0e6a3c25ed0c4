import { render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createBridge, typedBridge } from '../../../bridge';
import { I18nProvider } from '../../../i18n/I18n';
import { fakeHttpBackend } from '../../../testing/fakeHosts';
import { BackendLostBanner, useBackendLost } from '../BackendLostBanner';

describe('the page without its backend', () => {
  it('says so while the browser host is gone, and stops once it answers again', async () => {
    const life = { dead: false };
    const backend = fakeHttpBackend({
      operations: { Ping: () => 'pong' },
      respond: () => (life.dead ? Promise.reject(new TypeError('Failed to fetch')) : undefined),
    });
    const bridge = typedBridge(
      createBridge({ window: {}, fetch: backend.fetch, reconnectDelayMs: 1 }),
    );
    function Page() {
      return <BackendLostBanner lost={useBackendLost(bridge)} />;
    }
    render(
      <I18nProvider language="EN">
        <Page />
      </I18nProvider>,
    );
    expect(screen.queryByTestId('backend-lost-banner')).toBeNull();

    life.dead = true;
    await expect(bridge.call('LogMessage', 'x')).rejects.toThrow(/backend not reachable/);
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain("Stagora's backend is not running"),
    );

    life.dead = false;
    await bridge.call('LogMessage', 'x').catch(() => undefined);
    await waitFor(() => expect(screen.queryByTestId('backend-lost-banner')).toBeNull());
  });
});
