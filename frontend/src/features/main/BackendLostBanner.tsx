import { useCallback, useSyncExternalStore } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { Services } from '../../ui/services';

const never = () => () => undefined;

/**
 * Whether the page has lost its backend (the browser host's process ended). A bridge without
 * the notion (the desktop host's, a test's) never has.
 */
export function useBackendLost(bridge: Services['bridge']): boolean {
  const subscribe = useCallback(
    (listener: () => void) => bridge.onBackendLost?.(listener) ?? never(),
    [bridge],
  );
  const read = useCallback(() => bridge.backendLost?.() ?? false, [bridge]);
  return useSyncExternalStore(subscribe, read, read);
}

/**
 * The bar across the top while the backend is gone. It has no close button: nothing the page
 * does reaches vMix or the plan file until the backend answers again, and then it goes.
 */
export function BackendLostBanner({ lost }: { lost: boolean }) {
  const { t } = useI18n();
  if (!lost) return null;
  return (
    <div className="update-banner backend-lost" role="alert" data-testid="backend-lost-banner">
      <span aria-hidden="true">⛔</span>
      <span>{t('app.backendLost')}</span>
    </div>
  );
}
