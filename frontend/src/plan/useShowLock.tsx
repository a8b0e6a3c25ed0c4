import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { ShowLock } from './showLock';

const ShowLockContext = createContext<ShowLock | null>(null);

export function ShowLockProvider({ value, children }: { value: ShowLock; children: ReactNode }) {
  return <ShowLockContext.Provider value={value}>{children}</ShowLockContext.Provider>;
}

/** The page's show lock; null outside the main view (a view drawn alone is never locked). */
export function useShowLock(): ShowLock | null {
  return useContext(ShowLockContext);
}

const never = () => () => undefined;
const unlocked = () => false;

/** Whether the show lock is on: the view renders again when it changes. */
export function useShowLocked(): boolean {
  const lock = useContext(ShowLockContext);
  return useSyncExternalStore(lock?.subscribe ?? never, lock?.isLocked ?? unlocked);
}
