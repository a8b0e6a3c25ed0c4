import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { PlanState, PlanStore } from './planStore';

const PlanStoreContext = createContext<PlanStore | null>(null);

export function PlanStoreProvider({ value, children }: { value: PlanStore; children: ReactNode }) {
  return <PlanStoreContext.Provider value={value}>{children}</PlanStoreContext.Provider>;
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
