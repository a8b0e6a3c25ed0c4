import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { handleWebctrlFire } from '../../exec/webctrlFire';
import type { Plan, PlanHeader } from '../../model/plan';
import { ActionRegistry } from '../../remote/actionRegistry';
import type { Surface } from '../../remote/surface';
import { asPageBridge } from '../../testing/pageBridge';
import { testCommand, testCue } from '../../testing/records';
import { createThumbnailCache } from '../../thumbs/thumbnailCache';
import { createWebCtrlSync, RESYNC_INTERVAL_MS } from '../webctrlSync';

const PNG = 'data:image/png;base64,AAAA';

function plan(name: string, commands: string[], header: Partial<PlanHeader> = {}): Plan {
  return {
    name,
    description: '',
    header: header as PlanHeader,
    cues: [testCue({ vmixCommands: commands.map((id) => testCommand(id, { name: id })) })],
  };
}

/** A fake backend: the server's state, the surfaces it was sent, and the events it can emit. */
function setup(
  options: { running?: boolean; storage?: Record<string, string>; plan?: Plan | null } = {},
) {
  let running = options.running ?? true;
  const surfaces: Surface[] = [];
  const calls: string[] = [];
  const handlers = new Map<string, (value: unknown) => void>();
  let statusGate: Promise<void> | null = null;
  const failing = new Set<string>();
  const call = vi.fn(async (name: string, ...args: unknown[]) => {
    calls.push(name);
    if (failing.delete(name)) throw new Error(`${name} failed`);
    if (name === 'GetWebControllerStatus') {
      if (statusGate) await statusGate;
      return { running, port: 8570, urls: [], version: surfaces.length, pinSet: false };
    }
    if (name === 'StartWebController') {
      running = true;
      return { running, port: 8570, urls: [], version: surfaces.length, pinSet: false };
    }
    if (name === 'SetWebControllerSurface') {
      surfaces.push(JSON.parse(args[0] as string) as Surface);
      return { running, port: 8570, urls: [], version: surfaces.length, pinSet: false };
    }
    if (name === 'FetchSnapshotFromProxy') return PNG;
    return null;
  });
  const on = vi.fn((name: string, handler: (value: unknown) => void) => {
    handlers.set(name, handler);
    return () => handlers.delete(name);
  });
  let state: { plan: Plan | null; filePath: string } = {
    plan: options.plan === undefined ? plan('A', ['a1', 'a2', 'a3']) : options.plan,
    filePath: '/plans/a.yaml',
  };
  const listeners = new Set<() => void>();
  const actions = new ActionRegistry();
  const notify = vi.fn();
  const stored = options.storage ?? {};
  const cache = createThumbnailCache();
  const sync = createWebCtrlSync({
    bridge: asPageBridge({ call, on }),
    actions,
    plan: () => state,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    view: () => ({ mainInputs: [], adsInputs: [], td: (_key, fallback) => fallback }),
    notify,
    storage: () => ({ getItem: (key: string) => stored[key] ?? null }) as Storage,
    cache,
  });
  const open = (next: Plan | null, filePath = state.filePath) => {
    state = { plan: next, filePath };
    listeners.forEach((listener) => listener());
  };
  const labels = () =>
    surfaces.map((s) =>
      s.pages.flatMap((page) => page.buttons.map((b) => ('label' in b ? b.label : ''))),
    );
  return {
    sync,
    surfaces,
    labels,
    calls,
    actions,
    notify,
    open,
    cache,
    emit: (name: string, value: unknown) => handlers.get(name)?.(value),
    failNext: (name: string) => failing.add(name),
    holdStatus: () => {
      let release = () => undefined as void;
      statusGate = new Promise<void>((resolve) => (release = resolve));
      return () => {
        statusGate = null;
        release();
      };
    },
  };
}

const ONLY_CUES = JSON.stringify({
  includeCtrl: false,
  includeOvl: false,
  includeCat: false,
  includePtz: false,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the web controller sync', () => {
  it('sends the open plan at start and on every trigger; the registry matches what was sent', async () => {
    const s = setup({ storage: { webctrl_options: ONLY_CUES } });
    const stop = s.sync.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.labels()).toEqual([['a1', 'a2', 'a3']]);
    expect(s.actions.size).toBe(3);

    // The server reports running (started in the settings).
    s.emit('webctrl-status', { running: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.surfaces).toHaveLength(2);

    // While it runs, every 30 s.
    await vi.advanceTimersByTimeAsync(RESYNC_INTERVAL_MS);
    expect(s.surfaces).toHaveLength(3);

    // The 📡 button: a sync and the notice.
    await s.sync.syncNow();
    expect(s.surfaces).toHaveLength(4);
    expect(s.notify).toHaveBeenCalledWith('Web Controller updated', 'success');

    // Stopped: neither the timer nor the events send any more.
    stop();
    s.emit('webctrl-status', { running: true });
    await vi.advanceTimersByTimeAsync(RESYNC_INTERVAL_MS);
    expect(s.surfaces).toHaveLength(4);
  });

  it('sends nothing while the server is stopped; only opening a plan that asks for it starts it', async () => {
    const s = setup({ running: false, storage: { webctrl_options: ONLY_CUES } });
    const stop = s.sync.start();
    await vi.advanceTimersByTimeAsync(RESYNC_INTERVAL_MS);
    await s.sync.syncNow();
    expect(s.surfaces).toEqual([]);
    expect(s.notify).not.toHaveBeenCalled();
    expect(s.calls).not.toContain('StartWebController');

    // A plan without the flag does not start it; one with the flag does, and is sent.
    s.open(plan('B', ['b1']));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.calls).not.toContain('StartWebController');
    s.open(plan('C', ['c1']), '/plans/c.yaml');
    await vi.advanceTimersByTimeAsync(0);
    // The flag set by an edit of the open plan is no plan change.
    s.open(plan('C', ['c1'], { webControllerEnabled: true }), '/plans/c.yaml');
    await vi.advanceTimersByTimeAsync(0);
    expect(s.calls).not.toContain('StartWebController');
    s.open(plan('D', ['d1'], { webControllerEnabled: true }));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.calls.filter((name) => name === 'StartWebController')).toHaveLength(1);
    expect(s.labels()).toEqual([['d1']]);
    stop();
  });

  it('after a plan change the tablets get the new plan alone, and the old ids are gone', async () => {
    const s = setup({ storage: { webctrl_options: ONLY_CUES } });
    const stop = s.sync.start();
    await vi.advanceTimersByTimeAsync(0);

    // The status read of one sync is slow; meanwhile another plan is opened.
    const release = s.holdStatus();
    void s.sync.autoSync(false);
    s.open(plan('B', ['b-only']), '/plans/b.yaml');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.labels().slice(1)).toEqual([['b-only'], ['b-only']]);

    // A tablet still showing plan A presses its third button: nothing runs.
    const execute = vi.fn(() =>
      Promise.resolve({ success: true as const, method: 'service' as const }),
    );
    const rawSend = vi.fn(() => Promise.resolve());
    await handleWebctrlFire(
      { buttonId: 'b3' },
      { actions: s.actions, executor: { execute, rawSend }, refresh: vi.fn(), log: vi.fn() },
    );
    expect(execute).not.toHaveBeenCalled();
    expect(rawSend).not.toHaveBeenCalled();

    // Closing the plan takes its buttons off the tablets and out of the registry.
    s.open(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.surfaces.at(-1)).toMatchObject({ planName: 'Cuvelo', pages: [] });
    expect(s.actions.size).toBe(0);
    const sent = s.surfaces.length;
    await vi.advanceTimersByTimeAsync(RESYNC_INTERVAL_MS);
    expect(s.surfaces).toHaveLength(sent);
    stop();
  });

  it('fetches the show overlays’ pictures first when thumbnails are on, and not when off', async () => {
    const header = {
      showOverlays: [
        { channel: 1, active: true, mode: 'always', inputKey: 'logo' },
        { channel: 9, active: true, mode: 'always', inputKey: 'beyond' },
      ],
    };
    const on = setup({ plan: plan('A', [], header) });
    await on.sync.autoSync(false);
    expect(on.calls.filter((name) => name === 'FetchSnapshotFromProxy')).toHaveLength(1);
    const ovl = on.surfaces[0]!.pages.find((page) => page.id === 'ovl')!;
    expect(ovl.buttons[0]).toMatchObject({ label: 'OVL 1', thumb: PNG });

    const off = setup({
      plan: plan('A', [], header),
      storage: { webctrl_options: JSON.stringify({ useThumbnails: false }) },
    });
    await off.sync.autoSync(false);
    expect(off.calls).not.toContain('FetchSnapshotFromProxy');
    expect(off.surfaces).toHaveLength(1);
  });

  it('a failing send is a console warning, and the next sync still goes out', async () => {
    const s = setup({ storage: { webctrl_options: ONLY_CUES } });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    s.failNext('SetWebControllerSurface');
    await s.sync.autoSync(false);
    await s.sync.syncNow();
    expect(warn).toHaveBeenCalledWith('WebController auto-sync:', expect.any(Error));
    expect(s.surfaces).toHaveLength(1);
    expect(s.notify).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});
