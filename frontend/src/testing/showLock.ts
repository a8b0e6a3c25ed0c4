import type { Plan } from '../model/plan';
import { ShowLock } from '../plan/showLock';

/** A show lock for one open plan that never changes, switched on or off as asked. */
export function showLockFor(locked: boolean): ShowLock {
  const state = { plan: { name: 'Show' } as Plan, filePath: '' };
  const storage = new Map<string, string>();
  const lock = new ShowLock({ getState: () => state, subscribe: () => () => undefined }, {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => void storage.set(key, value),
    removeItem: (key: string) => void storage.delete(key),
  } as Storage);
  lock.setLocked(locked);
  return lock;
}
