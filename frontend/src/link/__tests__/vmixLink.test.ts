import { waitFor } from '@testing-library/react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Config } from '../../model/config';
import { simBuilt, startSim, stopSim, type SimProcess } from '../../testing/vmixSim';
import { fallbackConfig } from '../../plan/effectiveConfig';
import { TallyStore } from '../../vmix/tallyStore';
import { VmixLink, type VmixLinkDeps } from '../vmixLink';

type Listener = (value: unknown) => void;

/**
 * The backend as the vMix link sees it: live mode (or a mock file), the feed's events by hand,
 * and the link built on it, with its tally store.
 */
function fakeLink(options: { mode?: 'live' | 'mock' } = {}) {
  const listeners = new Map<string, Set<Listener>>();
  const call = (name: string) => {
    if (name === 'GetVmixMode') return Promise.resolve({ mode: options.mode ?? 'live' });
    if (name === 'GetVmixInputs') return Promise.resolve([]);
    if (['StartVmixActs', 'StopVmixActs', 'RefreshVmixActs'].includes(name))
      return Promise.resolve(null);
    if (name === 'TestVmixConnection') return Promise.resolve(true);
    return Promise.reject(new Error(`${name} is not available in this version`));
  };
  const on = (name: string, listener: Listener) => {
    const set = listeners.get(name) ?? new Set<Listener>();
    set.add(listener);
    listeners.set(name, set);
    return () => set.delete(listener);
  };
  const lostListeners = new Set<(lost: boolean) => void>();
  const onBackendLost = (listener: (lost: boolean) => void) => {
    lostListeners.add(listener);
    return () => lostListeners.delete(listener);
  };
  let lost = false;
  const bridge = { kind: 'desktop', call, on, onBackendLost, backendLost: () => lost };
  const tally = new TallyStore();
  const link = new VmixLink({ bridge, tally } as unknown as VmixLinkDeps);
  const feed = (acts: Record<string, string>) =>
    listeners.get('vmix-acts')?.forEach((listener) => listener(acts));
  const feedLink = (host: string, connected: boolean) =>
    listeners.get('vmix-acts-link')?.forEach((listener) => listener({ host, connected }));
  const backendLost = (now = true) => {
    lost = now;
    lostListeners.forEach((listener) => listener(now));
  };
  return { link, tally, feed, feedLink, backendLost };
}

const configFor = (port: number, main: Partial<Config['vmix_main']> = {}): Config => ({
  ...fallbackConfig('EN'),
  vmix_main: { ...fallbackConfig().vmix_main, ip: '127.0.0.1', port, ...main },
});

describe('the tally from the activity feed, with no view mounted', () => {
  const onAir = { 'Input:2': '1', 'InputPreview:1': '1', 'Input:3': '0' };
  const tallyOf = (tally: TallyStore) => ({
    program: [...tally.programSet()],
    preview: [...tally.previewSet()],
  });
  // A port nothing listens on: no state read answers, which the tally does not need.
  const closedPort = 9;

  it('follows every "vmix-acts" event, and clears when the feed or the backend is lost', () => {
    const { link, tally, feed, feedLink, backendLost } = fakeLink();
    link.setConfig(configFor(closedPort));
    const stop = link.start();
    feed(onAir);
    expect(tallyOf(tally)).toEqual({ program: ['2'], preview: ['1'] });
    feed({ ...onAir, 'Input:2': '0', 'Input:1': '1', 'InputPreview:1': '0' });
    expect(tallyOf(tally)).toEqual({ program: ['1'], preview: [] });

    feedLink('127.0.0.1', false);
    expect(tally.hasTally()).toBe(false);
    feedLink('127.0.0.1', true);
    expect(tallyOf(tally)).toEqual({ program: ['1'], preview: [] });
    backendLost();
    expect(tally.hasTally()).toBe(false);
    backendLost(false);
    expect(tallyOf(tally)).toEqual({ program: ['1'], preview: [] });
    stop();
    // A stopped link hears no more of the feed.
    feed(onAir);
    expect(tallyOf(tally)).toEqual({ program: ['1'], preview: [] });
  });

  it.each<[string, Partial<Config['vmix_main']>, 'live' | 'mock']>([
    ['the main instance is switched off', { enabled: false }, 'live'],
    ['the main instance is served from a mock file', {}, 'mock'],
  ])('stays empty while %s', async (_what, main, mode) => {
    const { link, tally, feed } = fakeLink({ mode });
    link.setConfig(configFor(closedPort, main));
    const stop = link.start();
    await link.updateMockMode();
    feed(onAir);
    expect(tally.hasTally()).toBe(false);
    stop();
  });

  it('tells its listeners nothing of a feed event, only of what the views show', async () => {
    const { link, feed } = fakeLink();
    link.setConfig(configFor(closedPort));
    const stop = link.start();
    await link.updateMockMode();
    let heard = 0;
    const off = link.subscribe(() => (heard += 1));
    feed(onAir);
    feed({ ...onAir, 'InputVolume:3': '0.5' });
    expect(heard).toBe(0);
    off();
    stop();
  });
});

const scenario = (titles: string[]) =>
  JSON.stringify({ inputs: titles.map((title) => ({ type: 'Capture', title })) });

describe.skipIf(!simBuilt)('the vMix link against vmix-sim', () => {
  let sim: SimProcess;
  let port: number;
  const simUrl = (path: string) => `http://127.0.0.1:${port}${path}`;
  const loadScenario = async (titles: string[]) => {
    const answer = await fetch(simUrl('/sim/scenario'), { method: 'PUT', body: scenario(titles) });
    expect(answer.status).toBe(200);
  };
  beforeAll(async () => {
    ({ process: sim, port } = await startSim());
  });
  afterAll(async () => {
    if (sim) await stopSim(sim);
  });

  it('reads the inputs again when the feed names one the list lacks, once per new set', async () => {
    await loadScenario(['Cam A', 'Cam B', 'Cam C']);
    const { link, feed } = fakeLink();
    // Every state read of the main instance gives a new lastUpdate.
    const reads = new Set<Date>();
    link.subscribe(() => {
      const { lastUpdate } = link.getSnapshot();
      if (lastUpdate) reads.add(lastUpdate);
    });
    link.setConfig(configFor(port));
    const stop = link.start();
    const titles = () => link.getSnapshot().inputs.main.map((input) => input.title);
    await waitFor(() => expect(titles()).toEqual(['Cam A', 'Cam B', 'Cam C']), { timeout: 5000 });
    expect(reads.size).toBe(1);

    // Tally and audio of the inputs it knows: no read. Then another document with more inputs:
    // the feed names input 5 first, the rest of the burst follows.
    feed({ 'Input:2': '1', 'InputPreview:1': '1', 'InputVolume:3': '1' });
    await loadScenario(['Studio 1', 'Studio 2', 'Studio 3', 'Studio 4', 'Studio 5']);
    const grown = { 'Input:2': '0', 'Input:5': '1', 'InputPreview:1': '1', 'InputVolume:3': '1' };
    feed(grown);
    feed({ ...grown, 'InputVolume:4': '0.5' });
    await waitFor(() => expect(titles()).toHaveLength(5), { timeout: 5000 });
    expect(titles()[4]).toBe('Studio 5');
    expect(reads.size).toBe(2);

    // Back to one input, read on Refresh. The map still names 2 to 5 (it is never pruned): that
    // asks once, not on every event nor after its own read.
    await loadScenario(['Solo']);
    await link.refresh(true);
    expect(titles()).toEqual(['Solo']);
    expect(reads.size).toBe(3);
    feed({ ...grown, 'Input:1': '1' });
    await waitFor(() => expect(reads.size).toBe(4), { timeout: 5000 });
    for (const value of ['0', '1', '0']) feed({ ...grown, 'Input:1': value });
    // Three times the follow-up delay: a read that led to the next would have shown by then. (A
    // slower machine can only hide a loop here, never fail a sound link.)
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(reads.size).toBe(4);
    // A number it has not asked for yet reads again.
    await loadScenario(['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I']);
    feed({ ...grown, 'Input:9': '1' });
    await waitFor(() => expect(titles()).toHaveLength(9), { timeout: 5000 });
    expect(reads.size).toBe(5);
    stop();
  });
  it('reads the state again once a list moves on, though another feed event follows at once', async () => {
    const answer = await fetch(simUrl('/sim/scenario'), {
      method: 'PUT',
      body: JSON.stringify({ inputs: [{ type: 'VideoList', title: 'Reel' }] }),
    });
    expect(answer.status).toBe(200);
    const { link, feed } = fakeLink();
    const reads = new Set<Date>();
    link.subscribe(() => {
      const { lastUpdate } = link.getSnapshot();
      if (lastUpdate) reads.add(lastUpdate);
    });
    link.setConfig(configFor(port));
    const stop = link.start();
    await waitFor(() => expect(link.getSnapshot().inputs.main).toHaveLength(1), { timeout: 5000 });
    expect(reads.size).toBe(1);

    feed({ 'InputPlaying:1': '1', 'InputPlayingSeq:1': '1' });
    // The list moves on to its next item; its level line comes in the same burst.
    feed({ 'InputPlaying:1': '1', 'InputPlayingSeq:1': '2' });
    feed({ 'InputPlaying:1': '1', 'InputPlayingSeq:1': '2', 'InputVolume:1': '0.5' });
    await waitFor(() => expect(reads.size).toBe(2), { timeout: 5000 });
    stop();
  });
  it('a lost feed stays lost until it hears vMix, whatever HTTP says; a lost backend loses all', async () => {
    await loadScenario(['Cam A', 'Cam B']);
    const { link, feedLink, backendLost } = fakeLink();
    link.setConfig(configFor(port));
    const stop = link.start();
    const main = () => ({
      connected: link.getSnapshot().link.main.connected,
      feedLost: link.getSnapshot().feedLost,
    });
    await waitFor(() => expect(main()).toEqual({ connected: true, feedLost: false }), {
      timeout: 5000,
    });

    feedLink('127.0.0.1', false);
    expect(main()).toEqual({ connected: false, feedLost: true });
    // vMix answers over HTTP (the feed went silent, not vMix): reachable, the tally still lost.
    await link.refresh(true);
    expect(main()).toEqual({ connected: true, feedLost: true });
    // Another host's feed says nothing about this one.
    feedLink('10.0.0.9', true);
    expect(main().feedLost).toBe(true);
    feedLink('127.0.0.1', true);
    expect(main()).toEqual({ connected: true, feedLost: false });

    backendLost();
    expect(main()).toEqual({ connected: false, feedLost: false });
    stop();
  });
});
