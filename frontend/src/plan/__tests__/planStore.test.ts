import { describe, expect, it, vi } from 'vitest';
import { EventHub } from '../../bridge/hub';
import type { Plan } from '../../model/plan';
import { asPageBridge } from '../../testing/pageBridge';
import { LAYOUT_KEY, PlanStore } from '../planStore';

const plan = (name: string, ids: string[] = []): Plan => ({
  name,
  description: '',
  header: {} as Plan['header'],
  cues: ids.map((id) => ({ id }) as Plan['cues'][number]),
});

function setup(mark: () => Promise<unknown> = () => Promise.resolve(null)) {
  const hub = new EventHub((e) => {
    throw e;
  });
  const call = vi.fn((name: string, ..._args: unknown[]) =>
    name === 'MarkPlanAsModified' ? mark() : Promise.resolve(null),
  );
  const bridge = asPageBridge({ call, on: (name, cb) => hub.on(name, cb) });
  const storage = new Map<string, string>();
  const fakeStorage = {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
  } as Storage;
  const store = new PlanStore(bridge, fakeStorage);
  const backend = (name: string, value?: unknown) =>
    hub.dispatch(
      value === undefined
        ? { name, hasValue: false, origin: 'backend' }
        : { name, hasValue: true, value, origin: 'backend' },
    );
  return { store, call, backend, fakeStorage };
}

describe('the plan store', () => {
  it('an edit replaces the plan, marks it modified and hands the whole plan to the backend', async () => {
    const { store, call } = setup();
    store.opened(plan('Gala', ['a']));
    const seen = vi.fn();
    store.subscribe(seen);
    await store.change({ name: 'Gala 2' });
    expect(store.getState()).toMatchObject({ plan: { name: 'Gala 2' }, modified: true });
    expect(call).toHaveBeenCalledWith('MarkPlanAsModified', store.getState().plan);
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it('a mark the backend refused fails the edit, and no plan means no edit', async () => {
    const { store, call } = setup(() => Promise.reject(new Error('backend gone')));
    await store.change({ name: 'x' });
    expect(call).not.toHaveBeenCalled();
    store.adopt(plan('Gala'));
    await expect(store.appendedCues(plan('Gala', ['m1']), ['m1'])).rejects.toThrow('backend gone');
    // The page keeps what the operator sees; the mark follows the ● in the header.
    expect(store.getState()).toMatchObject({ modified: true, appended: new Set(['m1']) });
  });

  it('follows the backend: current file, unsaved mark, saves and the recent list', () => {
    const { store, backend } = setup();
    const off = store.connect();
    backend('current-file-changed', '/shows/gala.cuvelo');
    backend('plan-modified');
    expect(store.getState()).toMatchObject({ filePath: '/shows/gala.cuvelo', modified: true });
    backend('file-saved', '/shows/gala-2.cuvelo');
    expect(store.getState()).toMatchObject({ filePath: '/shows/gala-2.cuvelo', modified: false });
    backend('recent-files-updated', ['/shows/gala-2.cuvelo']);
    expect(store.getState().recent).toEqual(['/shows/gala-2.cuvelo']);
    off();
    backend('plan-modified');
    expect(store.getState().modified).toBe(false);
  });

  it('opening starts selection and appended cues afresh; closing clears everything', async () => {
    const { store, call } = setup();
    store.adopt(plan('Gala', ['a']));
    await store.appendedCues(plan('Gala', ['a', 'm1']), ['m1']);
    store.select('a');
    store.opened(plan('Probe', ['b']));
    expect(store.getState()).toMatchObject({ selectedCueId: null, appended: new Set() });
    expect(call).toHaveBeenCalledWith('RefreshVmixActs');
    store.clear();
    expect(store.getState()).toMatchObject({ plan: null, filePath: '', modified: false });
  });

  it('keeps the layout in local storage; an unknown stored value means split', () => {
    const { store, fakeStorage } = setup();
    expect(store.getState().layout).toBe('split');
    store.setLayout('focus');
    expect(fakeStorage.getItem(LAYOUT_KEY)).toBe('focus');
    expect(
      new PlanStore(asPageBridge({ call: vi.fn(), on: vi.fn() }), fakeStorage).getState().layout,
    ).toBe('focus');
    fakeStorage.setItem(LAYOUT_KEY, 'wide');
    expect(
      new PlanStore(asPageBridge({ call: vi.fn(), on: vi.fn() }), fakeStorage).getState().layout,
    ).toBe('split');
  });
});
