import type { ToastAction } from '../../ui/Toast';
import type { ShowLock } from '../../plan/showLock';
import type { Services } from '../../ui/services';

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** Turns the show lock on or off (header toggle, key K, the offer's button) and says so. */
export function switchShowLock(
  lock: ShowLock,
  locked: boolean,
  notify: Services['notify'],
  t: Translate,
): void {
  if (lock.isLocked() === locked) return;
  lock.setLocked(locked);
  if (lock.isLocked() !== locked) return; // no plan open
  notify(t(locked ? 'showLock.lockedToast' : 'showLock.unlockedToast'), 'info', 2000);
}

/** How long the offer to lock stays: long enough to reach for the mouse after the start. */
export const LOCK_OFFER_MS = 6000;

/**
 * The offer made when auto-playback starts while the timeline is unlocked: a toast with a
 * Lock button. It asks nothing and waits for nothing: the run has already started.
 */
export function offerShowLock(lock: ShowLock, notify: Services['notify'], t: Translate): void {
  if (lock.isLocked()) return;
  const action: ToastAction = {
    label: t('showLock.offerButton'),
    testId: 'lock-offer',
    run: () => switchShowLock(lock, true, notify, t),
  };
  notify(t('showLock.offer'), 'info', LOCK_OFFER_MS, 'left', action);
}
