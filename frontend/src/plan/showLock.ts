import type { Bridge, Unsubscribe } from '../bridge';
import type { PlanState } from './planStore';

/** Where a plan's lock is kept: one entry per locked plan; an unlocked plan has none. */
export const SHOW_LOCK_PREFIX = 'cuvelo_show_lock:';

/**
 * The storage key of a plan's lock: its file path, or its name while it has no file (a new
 * plan); null without a plan.
 */
export function showLockKey(filePath: string, planName: string | undefined | null): string | null {
  if (filePath) return `${SHOW_LOCK_PREFIX}file:${filePath}`;
  if (planName === undefined || planName === null) return null;
  return `${SHOW_LOCK_PREFIX}name:${planName}`;
}

const pageStorage = (): Storage | undefined => {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
};

type PlanSource = {
  getState: () => Pick<PlanState, 'plan' | 'filePath'>;
  subscribe: (listener: () => void) => Unsubscribe;
};

/**
 * The show lock: while it is on, the timeline fires but nothing in the page edits the plan.
 * One per page, outside the views; every view reads it through `useShowLocked`.
 *
 * It follows the open plan: a plan opens as it was left in this browser (locked or not), and a
 * plan never locked here opens unlocked. A Save As of a locked plan keeps it locked under its
 * new file.
 */
export class ShowLock {
  private key: string | null = null;
  private locked = false;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly plans: PlanSource,
    private readonly storage: Storage | undefined = pageStorage(),
  ) {
    this.follow();
  }

  isLocked = (): boolean => this.locked;

  subscribe = (listener: () => void): Unsubscribe => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  setLocked(locked: boolean): void {
    if (this.key === null) return; // no plan, nothing to lock
    this.write(this.key, locked);
    this.set(locked);
  }

  toggle(): void {
    this.setLocked(!this.locked);
  }

  /**
   * Follows the plan store, and the backend's saves. Must be connected before the plan store's
   * own `connect`: the bridge calls listeners in the order they came, so a Save As reaches the
   * lock while the plan still has its old file, and the lock is written under the new one
   * before the store moves there.
   */
  connect(bridge: Pick<Bridge, 'on'>): Unsubscribe {
    const offStore = this.plans.subscribe(() => this.follow());
    const offSaved = bridge.on('file-saved', (path) => {
      if (this.locked && typeof path === 'string' && path) {
        const target = showLockKey(path, null);
        if (target) this.write(target, true);
      }
    });
    return () => {
      offStore();
      offSaved();
    };
  }

  private follow(): void {
    const { plan, filePath } = this.plans.getState();
    const key = plan ? showLockKey(filePath, plan.name ?? '') : null;
    if (key === this.key) return;
    this.key = key;
    this.set(key !== null && this.read(key));
  }

  private set(locked: boolean): void {
    if (locked === this.locked) return;
    this.locked = locked;
    for (const listener of [...this.listeners]) listener();
  }

  private read(key: string): boolean {
    try {
      return this.storage?.getItem(key) === '1';
    } catch {
      return false;
    }
  }

  private write(key: string, locked: boolean): void {
    try {
      if (locked) this.storage?.setItem(key, '1');
      else this.storage?.removeItem(key);
    } catch {
      // Storage unavailable: the lock lasts until the page reloads.
    }
  }
}
