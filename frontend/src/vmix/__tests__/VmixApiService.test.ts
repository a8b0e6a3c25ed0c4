import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { VmixState } from '../../model/vmix';
import { simBuilt, startSim, stopSim, type SimProcess } from '../../testing/vmixSim';
import { VmixApiService } from '../VmixApiService';

interface SimRequest {
  path: string;
  function?: string;
}
interface SimInputState {
  key: string;
  selectedIndex?: string;
  text?: Record<string, string>;
}

/** Bridge stand-in for a backend without the thumbnail server's list operation. */
const noThumbServer = (name: string, ..._args: unknown[]) =>
  Promise.reject(new Error(`${name} is not available in this version`));

describe('VmixApiService request shape', () => {
  function recordingFetch() {
    const seen: Array<{ url: string; init: RequestInit | undefined }> = [];
    const fetch = (url: string, init?: RequestInit) => {
      seen.push({ url, init });
      return Promise.resolve(new Response('ok'));
    };
    return { seen, fetch };
  }

  it('goes through the browser host pass-through with the same path and query', async () => {
    const { seen, fetch } = recordingFetch();
    const service = new VmixApiService('10.0.0.5', 8088, { transport: 'passthrough', fetch });
    expect(service.apiUrl).toBe('http://10.0.0.5:8088/api/');

    await service.executeCommand('Fade', {
      Input: 'A B',
      Duration: 500,
      Mix: null,
      Value: undefined,
    });
    expect(await service.testConnection()).toBe(true);
    expect(seen.map((s) => s.url)).toEqual([
      '/vmix/10.0.0.5:8088/api/?Function=Fade&Input=A%20B&Duration=500',
      '/vmix/10.0.0.5:8088/api/',
    ]);
    expect(new Headers(seen[1]?.init?.headers).get('Accept')).toBe(
      'application/xml, text/xml, */*',
    );
  });

  it('defaults to vMix on this machine, 127.0.0.1:8088, requested directly', async () => {
    const { seen, fetch } = recordingFetch();
    const service = new VmixApiService(undefined, undefined, { fetch });
    await service.executeCommand('Cut');
    expect(seen[0]?.url).toBe('http://127.0.0.1:8088/api/?Function=Cut');
  });
});

describe.skipIf(!simBuilt)('VmixApiService against vmix-sim', () => {
  let sim: SimProcess;
  let port: number;
  let service: VmixApiService;
  let clipsKey: string;

  const simUrl = (path: string) => `http://127.0.0.1:${port}${path}`;
  const simJson = async <T>(path: string, init?: RequestInit): Promise<T> => {
    const response = await fetch(simUrl(path), init);
    expect(response.ok, `${path}: ${response.status}`).toBe(true);
    return (await response.json()) as T;
  };
  const setFault = (fault: object) =>
    simJson('/sim/fault', { method: 'POST', body: JSON.stringify(fault) });
  const clearFaults = () => fetch(simUrl('/sim/fault'), { method: 'DELETE' });
  const clearRequests = () => fetch(simUrl('/sim/requests'), { method: 'DELETE' });
  const requests = () => simJson<SimRequest[]>('/sim/requests');
  const selectIndexValues = async () =>
    (await requests())
      .filter((r) => r.function === 'SelectIndex')
      .map((r) => new URL(r.path, 'http://x').searchParams.get('Value'));
  const clipsInSim = async () => {
    const state = await simJson<{ inputs: SimInputState[] }>('/sim/state');
    return state.inputs.find((i) => i.key === clipsKey);
  };

  beforeAll(async () => {
    ({ process: sim, port } = await startSim());
    service = new VmixApiService('127.0.0.1', port, { call: noThumbServer });
    const state = await service.fetchVmixData();
    clipsKey = state.inputs.find((i) => i.type === 'VideoList')?.key ?? '';
  });

  afterAll(async () => {
    if (sim) await stopSim(sim);
  });

  beforeEach(async () => {
    await clearFaults();
    await fetch(simUrl('/sim/reset'), { method: 'POST' });
    await clearRequests();
  });

  describe('executeCommand', () => {
    it('sends values percent-encoded and vMix reads them back as they were', async () => {
      const result = await service.executeCommand('SetText', {
        Input: 'Lower Third.gtzip',
        SelectedName: 'Name.Text',
        Value: 'A&B Größe 50%',
        Duration: null,
      });
      expect(result).toEqual({
        success: true,
        result: 'Function completed successfully.',
        command: 'SetText',
        params: expect.objectContaining({ Value: 'A&B Größe 50%' }) as unknown,
      });
      expect((await requests()).map((r) => r.path)).toEqual([
        '/api/?Function=SetText&Input=Lower%20Third.gtzip&SelectedName=Name.Text&Value=A%26B%20Gr%C3%B6%C3%9Fe%2050%25',
      ]);
      const state = await simJson<{ inputs: SimInputState[] }>('/sim/state');
      expect(state.inputs.find((i) => i.text)?.text?.['Name.Text']).toBe('A&B Größe 50%');
    });

    it("reports a refusal with vMix's own answer", async () => {
      expect(await service.executeCommand('Cut', { Input: 99 })).toEqual({
        success: false,
        error: 'HTTP 500: Input not found: 99',
        command: 'Cut',
        params: { Input: 99 },
        status: 500,
        answer: 'Input not found: 99',
      });
      await setFault({ error: { status: 500, body: 'vMix busy' } });
      expect(await service.executeCommand('Cut', { Input: 1 })).toMatchObject({
        error: 'HTTP 500: vMix busy',
        answer: 'vMix busy',
      });
    });
  });

  describe('fetchVmixData', () => {
    it("reads the sim's state and keeps its overlays", async () => {
      expect(await service.testConnection()).toBe(true);
      const state: VmixState = await service.fetchVmixData();
      expect(state).toMatchObject({
        version: '27.0.0.81',
        edition: '4K',
        active: '2',
        preview: '3',
      });
      expect(state.inputs.map((i) => i.title)).toContain('Opener.mp4');
      expect(state.inputs.find((i) => i.isActive)?.title).toBe('Camera1');
      const clips = state.inputs.find((i) => i.key === clipsKey);
      expect(clips?.items?.map((item) => item.name)).toEqual([
        'Interview.mp4',
        'Trailer.mp4',
        'Sponsor.mov',
      ]);
      expect(service.lastOverlays.filter((o) => o.active)).toEqual([
        { number: 2, input: '5', active: true },
      ]);
    });
  });

  describe('measureVideoListDurations', () => {
    const selectSecondClip = async () => {
      await service.executeCommand('SelectIndex', { Input: clipsKey, Value: 2 });
      await clearRequests();
    };

    it('measures through SelectIndex when the thumbnail server has nothing, then restores the selection', async () => {
      await selectSecondClip();
      const progress: number[][] = [];
      const report = await service.measureVideoListDurations({
        inputKey: clipsKey,
        indices: [1, 3],
        stepDelayMs: 0,
        onProgress: (...args) => progress.push(args),
      });
      expect(report).toEqual({
        success: true,
        durations: { 1: 95000, 3: 20000 },
        totalMs: 115000,
        cancelled: false,
      });
      expect(progress).toEqual([
        [1, 2, 1, 95000],
        [2, 2, 3, 20000],
      ]);
      expect(await selectIndexValues()).toEqual(['1', '3', '2']);
      expect((await clipsInSim())?.selectedIndex).toBe('2');
    });

    it('asks vMix only for the items the thumbnail server has no length of', async () => {
      const items = [
        { index: 1, durationMs: 0 },
        { index: 2, durationMs: 42500 },
        { index: 3, durationMs: 0 },
      ];
      const measuring = new VmixApiService('127.0.0.1', port, {
        thumbServer: () => Promise.resolve(JSON.stringify({ ffprobe: true, items, key: clipsKey })),
      });
      const progress: number[][] = [];
      const report = await measuring.measureVideoListDurations({
        inputKey: clipsKey,
        indices: [1, 2, 3],
        stepDelayMs: 0,
        onProgress: (...args) => progress.push(args),
      });
      expect(report).toMatchObject({
        success: true,
        durations: { 1: 95000, 2: 42500, 3: 20000 },
        totalMs: 157500,
      });
      expect(progress).toEqual([
        [1, 3, 2, 42500],
        [2, 3, 1, 95000],
        [3, 3, 3, 20000],
      ]);
      // Restores the selection the list had (item 1).
      expect(await selectIndexValues()).toEqual(['1', '3', '1']);
    });

    it('sends nothing to vMix when the thumbnail server knows enough or must answer alone', async () => {
      const measuring = new VmixApiService('127.0.0.1', port, {
        thumbServer: () =>
          Promise.resolve({
            items: [
              { index: 1, durationMs: 95000 },
              { index: 2, durationMs: 0 },
              { index: 3, durationMs: 20000 },
            ],
          }),
      });
      expect(
        await measuring.measureVideoListDurations({ inputKey: clipsKey, indices: [1, 3] }),
      ).toEqual({
        success: true,
        durations: { 1: 95000, 3: 20000 },
        totalMs: 115000,
        cancelled: false,
        source: 'thumbserver',
      });
      expect(
        await measuring.measureVideoListDurations({
          inputKey: clipsKey,
          indices: [1, 2],
          serverOnly: true,
        }),
      ).toEqual({
        success: false,
        needsVmix: true,
        error: 'durations not available from thumbnail server',
        durations: {},
        totalMs: 0,
      });
      expect(await requests()).toEqual([]);
    });

    it('stops when asked to and still restores the selection', async () => {
      await selectSecondClip();
      let measured = 0;
      const report = await service.measureVideoListDurations({
        inputKey: clipsKey,
        indices: [1, 2, 3],
        stepDelayMs: 0,
        onProgress: () => measured++,
        shouldAbort: () => measured >= 1,
      });
      expect(report).toEqual({
        success: false,
        durations: { 1: 95000 },
        totalMs: 95000,
        cancelled: true,
      });
      expect(await selectIndexValues()).toEqual(['1', '2']);
      expect((await clipsInSim())?.selectedIndex).toBe('2');
    });

    it('ends at a selection vMix refuses, keeping what was measured', async () => {
      await selectSecondClip();
      const report = await service.measureVideoListDurations({
        inputKey: clipsKey,
        indices: [3, 9],
        stepDelayMs: 0,
      });
      expect(report).toEqual({
        success: false,
        error: 'HTTP 500: Invalid Value: 9 (the list has 3 items)',
        durations: { 3: 20000 },
        totalMs: 20000,
        cancelled: false,
      });
      expect((await clipsInSim())?.selectedIndex).toBe('2');
    });

    it('refuses a call without key or items', async () => {
      const expected = {
        success: false,
        error: 'inputKey oder indices fehlen',
        durations: {},
        totalMs: 0,
      };
      expect(await service.measureVideoListDurations({ inputKey: '', indices: [1] })).toEqual(
        expected,
      );
      expect(await service.measureVideoListDurations({ inputKey: clipsKey, indices: [] })).toEqual(
        expected,
      );
      expect(await requests()).toEqual([]);
    });
  });

  // Delayed answers arrive after the tests moved on, so these run last.
  describe('when vMix is slow or gone', () => {
    it('gives up on a slow vMix with the time-out texts', async () => {
      await setFault({ delayMs: 2000 });
      expect(await service.executeCommand('PreviewInput', { Input: 1 }, 100)).toMatchObject({
        success: false,
        error: 'vMix nicht erreichbar (Timeout 100ms)',
      });
      expect(
        await service.measureVideoListDurations({
          inputKey: clipsKey,
          indices: [1],
          perCallTimeoutMs: 100,
        }),
      ).toEqual({
        success: false,
        error: 'vMix-Timeout (100ms)',
        durations: {},
        totalMs: 0,
        cancelled: false,
      });
    });

    it('reports no connection once vMix has stopped', async () => {
      await stopSim(sim);
      expect(await service.testConnection()).toBe(false);
      const result = await service.executeCommand('Cut');
      expect(result.success).toBe(false);
      await expect(service.fetchVmixData()).rejects.toThrow();
    });
  });
});
