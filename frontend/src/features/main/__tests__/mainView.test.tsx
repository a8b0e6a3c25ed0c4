import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useMemo } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBridge, typedBridge, type Bridge } from '../../../bridge';
import type { Config } from '../../../model/config';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { PlanStore } from '../../../plan/planStore';
import { createShowServices, type ShowServices } from '../../../services/showServices';
import { fakeDesktopHost } from '../../../testing/fakeHosts';
import { testCommand, testCue } from '../../../testing/records';
import type { Plan, PlanHeader } from '../../../model/plan';
import type { Surface } from '../../../remote/surface';
import { ToastProvider, useToast } from '../../../ui/Toast';
import { MainView } from '../MainView';

// The header is drawn on every render of the main view and by nothing else: its count is the
// view's.
const header = vi.hoisted(() => ({ renders: 0 }));
vi.mock('../HeaderBar', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../HeaderBar')>();
  return {
    ...actual,
    HeaderBar: (props: Parameters<typeof actual.HeaderBar>[0]) => {
      header.renders += 1;
      return actual.HeaderBar(props);
    },
  };
});

// vMix on a loopback port nothing listens on: the state reads fail, the feed's tally still counts.
const config: Config = {
  ...fallbackConfig('EN'),
  vmix_main: { ...fallbackConfig().vmix_main, enabled: true, ip: '127.0.0.1', port: 9 },
};

/** The desktop host with a backend that knows the settings and answers every other call empty. */
function desktop(webController: { running: boolean; surfaces?: string[] } = { running: false }) {
  const known: Record<string, (...args: unknown[]) => unknown> = {
    LoadConfig: () => config,
    GetVmixMode: () => ({ mode: 'live' }),
    GetWebControllerStatus: () => ({ running: webController.running }),
    SetWebControllerSurface: (json) => {
      webController.surfaces?.push(json as string);
      return { running: webController.running };
    },
  };
  const operations = new Proxy(known, { get: (_, name: string) => known[name] ?? (() => null) });
  const host = fakeDesktopHost(operations);
  const bridge = typedBridge(createBridge({ window: host.window }));
  const event = (name: string, value: unknown) => act(() => host.host().event(name, value));
  return { bridge, event };
}

function Shell({ bridge, store, show }: { bridge: Bridge; store: PlanStore; show: ShowServices }) {
  const toast = useToast();
  const services = useMemo(() => ({ bridge, notify: toast.show }), [bridge, toast]);
  return <MainView services={services} planStore={store} show={show} />;
}

let stop: () => void = () => undefined;
afterEach(() => stop());

describe('the main view and the activity feed', () => {
  it('takes no render for a feed event, while the tally follows it', async () => {
    const { bridge, event } = desktop();
    const store = new PlanStore(bridge);
    const show = createShowServices({ bridge, notify: () => undefined, store });
    stop = show.start();
    render(
      <ToastProvider log={() => undefined}>
        <Shell bridge={bridge} store={store} show={show} />
      </ToastProvider>,
    );
    await screen.findByTestId('main-view');
    // Settle the start: settings, mock flags, the first (failing) state read.
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    const before = header.renders;

    const onAir = { 'Input:2': '1', 'InputPreview:1': '1' };
    event('vmix-acts', onAir);
    expect(show.tally.stateOf(2)).toBe('program');
    // A cut, a level and the same map again: the tally changes, nothing the view itself draws.
    event('vmix-acts', { ...onAir, 'Input:2': '0', 'Input:1': '1', 'InputPreview:1': '0' });
    event('vmix-acts', { ...onAir, 'Input:2': '0', 'Input:1': '1', 'InputVolume:1': '0.5' });
    event('vmix-acts', { ...onAir, 'Input:2': '0', 'Input:1': '1', 'InputVolume:1': '0.5' });
    expect(show.tally.stateOf(1)).toBe('program');
    expect(show.tally.stateOf(2)).toBeNull();
    expect(header.renders).toBe(before);

    // What it does show still re-renders it: the feed losing vMix turns the badge.
    event('vmix-acts-link', { host: '127.0.0.1', connected: false });
    expect(header.renders).toBeGreaterThan(before);
    expect(show.tally.hasTally()).toBe(false);
  });
});

describe('the main view and the tablets', () => {
  it("the timeline's 📡 button sends the open plan's surface and says so", async () => {
    const surfaces: string[] = [];
    const { bridge } = desktop({ running: true, surfaces });
    const store = new PlanStore(bridge);
    const notices: string[] = [];
    const show = createShowServices({ bridge, notify: (text) => notices.push(text), store });
    stop = show.start();
    render(
      <ToastProvider log={() => undefined}>
        <Shell bridge={bridge} store={store} show={show} />
      </ToastProvider>,
    );
    await screen.findByTestId('main-view');
    const plan: Plan = {
      name: 'Evening',
      description: '',
      header: {} as PlanHeader,
      cues: [testCue({ vmixCommands: [testCommand('c1', { name: 'Cam 1: Wide' })] })],
    };
    act(() => store.opened(plan));
    // Opening the plan is a sync of its own.
    await waitFor(() => expect(surfaces).toHaveLength(1));

    fireEvent.click(await screen.findByTitle('Update Web Controller (sync to tablets)'));
    await waitFor(() => expect(surfaces).toHaveLength(2));
    expect((JSON.parse(surfaces[1]!) as Surface).pages[0]!.buttons[0]).toMatchObject({
      id: 'b1',
      label: 'Cam 1',
      sub: 'Wide',
    });
    expect(show.actions.get('b1')?.kind).toBe('command');
    await waitFor(() => expect(notices).toContain('Web Controller updated'));
  });
});
