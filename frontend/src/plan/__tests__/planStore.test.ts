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

describe('adopting the plan the backend answers', () => {
  type Cue = Plan['cues'][number];
  const command = (id: string, fn = 'Cut') =>
    ({ id, vmixCommand: fn, params: { Duration: '500' } }) as unknown as NonNullable<
      Cue['vmixCommands']
    >[number];
  const full = (id: string, pos: number): Cue =>
    ({
      id,
      pos,
      laenge: '01:00',
      beitrag: `Segment ${pos}`,
      banner: { enabled: false, type: '', text: '', media: '', duration: 10 },
      vmixCommands: [command(`${id}-a`), command(`${id}-b`, 'Fade')],
    }) as Cue;
  const before = (): Plan => ({
    name: 'Gala',
    description: '',
    header: { sendung: 'Gala', termine: [] } as unknown as Plan['header'],
    cues: ['a', 'b', 'c', 'd'].map((id, i) => full(id, i + 1)),
  });
  // The backend's answer arrives parsed from JSON: new objects throughout.
  const answer = (change: (plan: Plan) => void): Plan => {
    const next = JSON.parse(JSON.stringify(before())) as Plan;
    change(next);
    return next;
  };

  it.each<{ what: string; change: (plan: Plan) => void; changed: string[] }>([
    { what: 'nothing changed', change: () => undefined, changed: [] },
    {
      what: 'a text of one cue',
      change: (p) => void (p.cues[1]!.beitrag = 'Live'),
      changed: ['b'],
    },
    {
      what: 'one command of one cue',
      change: (p) => void (p.cues[2]!.vmixCommands![1]!.params = { Duration: '1000' }),
      changed: ['c'],
    },
    {
      what: 'a cue appended',
      change: (p) => void p.cues.push({ ...full('e', 5), beitrag: 'New' }),
      changed: ['e'],
    },
    {
      what: 'a field gone from one cue',
      change: (p) => void delete (p.cues[0] as Partial<Cue>).banner,
      changed: ['a'],
    },
    {
      what: 'a cue deleted, the positions after it moved up',
      change: (p) => {
        p.cues.splice(1, 1);
        p.cues.forEach((c, i) => (c.pos = i + 1));
      },
      changed: ['c', 'd'],
    },
    {
      what: 'two cues swapped, positions renumbered',
      change: (p) => {
        [p.cues[0], p.cues[3]] = [p.cues[3]!, p.cues[0]!];
        p.cues.forEach((c, i) => (c.pos = i + 1));
      },
      changed: ['a', 'd'],
    },
  ])('$what: the unchanged cues, commands and header keep their objects', ({ change, changed }) => {
    const { store } = setup();
    store.opened(before());
    const old = store.getState().plan!;
    const next = answer(change);
    store.adopt(next);
    const adopted = store.getState().plan!;

    // What is adopted is the answer, to the last field.
    expect(adopted).toEqual(next);
    expect(JSON.stringify(adopted)).toBe(JSON.stringify(next));
    expect(adopted.header).toBe(old.header);
    if (changed.length === 0) expect(adopted).toBe(old);
    for (const c of adopted.cues) {
      const was = old.cues.find((o) => o.id === c.id);
      if (!changed.includes(c.id)) {
        expect(c, c.id).toBe(was);
        continue;
      }
      expect(c, c.id).not.toBe(was);
      // A changed cue keeps the parts of it that did not change.
      if (!was) continue;
      c.vmixCommands!.forEach((cmd, i) => {
        const same = JSON.stringify(cmd) === JSON.stringify(was.vmixCommands![i]);
        if (same) expect(cmd).toBe(was.vmixCommands![i]);
        else expect(cmd).not.toBe(was.vmixCommands![i]);
      });
    }
  });

  it('keeps a "__proto__" key of a map as a key', () => {
    const { store } = setup();
    const durations = (json: string) => ({
      ...before(),
      header: {
        ...before().header,
        videoListDurations: JSON.parse(json) as Record<string, Record<string, number>>,
      },
    });
    store.opened(durations('{"__proto__": {"0": 5000}, "k1": {"0": 1000}}'));
    store.adopt(durations('{"__proto__": {"0": 5000}, "k1": {"0": 2000}}'));
    const adopted = store.getState().plan!.header.videoListDurations!;
    expect(Object.keys(adopted)).toEqual(['__proto__', 'k1']);
    expect(Object.getPrototypeOf(adopted)).toBe(Object.prototype);
    expect(adopted.k1).toEqual({ 0: 2000 });
  });
});
