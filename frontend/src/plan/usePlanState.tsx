import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { PlanState, PlanStore } from './planStore';
import type { ShowLock } from './showLock';
import { ShowLockProvider } from './useShowLock';

const PlanStoreContext = createContext<PlanStore | null>(null);

/** The open plan for the views, and with `showLock` the lock that follows it. */
export function PlanStoreProvider({
  value,
  showLock,
  children,
}: {
  value: PlanStore;
  showLock?: ShowLock;
  children: ReactNode;
}) {
  const inner = showLock ? (
    <ShowLockProvider value={showLock}>{children}</ShowLockProvider>
  ) : (
    children
  );
  return <PlanStoreContext.Provider value={value}>{inner}</PlanStoreContext.Provider>;
}

export function usePlanStore(): PlanStore {
  const store = useContext(PlanStoreContext);
  if (!store) throw new Error('usePlanStore needs a <PlanStoreProvider>');
  return store;
}

/**
 * One part of the plan state; the view renders again when that part changes. `select` must
 * return a part of the state (or a plain value), not a new object on every call.
 */
export function usePlanState<T>(select: (state: PlanState) => T): T {
  const store = usePlanStore();
  return useSyncExternalStore(store.subscribe, () => select(store.getState()));
}
