import { describe, expect, it, vi } from 'vitest';
import { EventHub } from '../../bridge/hub';
import type { Plan } from '../../model/plan';
import { asPageBridge } from '../../testing/pageBridge';
import { PlanStore } from '../planStore';
import { SHOW_LOCK_PREFIX, ShowLock } from '../showLock';

const plan = (name: string): Plan => ({
  name,
  description: '',
  header: {} as Plan['header'],
  cues: [],
});

/** A page as the main view builds it: one plan store, one lock, connected lock first. */
function page(storage = new Map<string, string>()) {
  const hub = new EventHub((e) => {
    throw e;
  });
  const bridge = asPageBridge({
    call: vi.fn(() => Promise.resolve(null)),
    on: (name, cb) => hub.on(name, cb),
  });
  const fake = {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
    removeItem: (k: string) => void storage.delete(k),
  } as Storage;
  const store = new PlanStore(bridge, fake);
  const lock = new ShowLock(store, fake);
  lock.connect(bridge);
  store.connect();
  const backend = (name: string, value: unknown) =>
    hub.dispatch({ name, hasValue: true, value, origin: 'backend' });
  /** A plan opened from a file, in the order the backend reports it. */
  const open = (path: string, name = path) => {
    backend('current-file-changed', path);
    store.opened(plan(name));
  };
  return { store, lock, backend, open, storage };
}

describe('the show lock', () => {
  it('is kept per plan file: a plan opens as it was left, one never locked opens unlocked', () => {
    const storage = new Map<string, string>();
    const first = page(storage);
    expect(first.lock.isLocked()).toBe(false);
    first.lock.setLocked(true); // no plan: nothing to lock
    expect(first.lock.isLocked()).toBe(false);

    first.open('/shows/gala.cuvelo');
    expect(first.lock.isLocked()).toBe(false);
    first.lock.setLocked(true);
    first.open('/shows/other.cuvelo');
    expect(first.lock.isLocked()).toBe(false);
    first.open('/shows/gala.cuvelo');
    expect(first.lock.isLocked()).toBe(true);
    first.store.clear();
    expect(first.lock.isLocked()).toBe(false);

    // A reload: a new page on the same storage.
    const second = page(storage);
    second.open('/shows/gala.cuvelo');
    expect(second.lock.isLocked()).toBe(true);
    second.lock.toggle();
    expect([...storage.keys()].filter((k) => k.startsWith(SHOW_LOCK_PREFIX))).toEqual([]);
  });

  it('keys a plan without a file by its name, and follows a locked plan to its new file', () => {
    const { store, lock, backend, storage } = page();
    store.opened(plan('Gala'));
    lock.setLocked(true);
    expect(storage.get(`${SHOW_LOCK_PREFIX}name:Gala`)).toBe('1');
    store.opened(plan('Other'));
    expect(lock.isLocked()).toBe(false);
    store.opened(plan('Gala'));
    expect(lock.isLocked()).toBe(true);

    backend('file-saved', '/shows/gala.cuvelo');
    expect(store.getState().filePath).toBe('/shows/gala.cuvelo');
    expect(lock.isLocked()).toBe(true);
    backend('file-saved', '/shows/gala-copy.cuvelo');
    expect(lock.isLocked()).toBe(true);
    expect(storage.get(`${SHOW_LOCK_PREFIX}file:/shows/gala-copy.cuvelo`)).toBe('1');
  });

  it('still locks for the session when the storage refuses', () => {
    const { store, lock } = page();
    store.opened(plan('Gala'));
    const refusing = new ShowLock(store, {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
      removeItem: () => {
        throw new Error('denied');
      },
    } as unknown as Storage);
    refusing.setLocked(true);
    expect(refusing.isLocked()).toBe(true);
    expect(lock.isLocked()).toBe(false);
  });
});
