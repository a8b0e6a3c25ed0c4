import { describe, expect, it, vi } from 'vitest';
import { makeI18n } from '../../../i18n/I18n';
import type { DurationReport, MeasureDurationsOptions } from '../../../vmix/VmixApiService';
import { goLive, loadMock, saveMock, type MockFlowDeps } from '../mockFlows';

const { t } = makeI18n('EN');

function deps(answers: Record<string, (...args: unknown[]) => unknown>, confirmed = true) {
  const calls: Array<[string, unknown[]]> = [];
  const order: string[] = [];
  const d = {
    bridge: {
      call: vi.fn((name: string, ...args: unknown[]) => {
        calls.push([name, args]);
        order.push(name);
        const answer = answers[name];
        return Promise.resolve().then(() => (answer ? answer(...args) : null));
      }),
    } as unknown as MockFlowDeps['bridge'],
    notify: vi.fn(),
    t,
    confirm: vi.fn(() => confirmed),
    announce: vi.fn((detail: Record<string, unknown>) =>
      order.push(`event ${JSON.stringify(detail)}`),
    ),
    refreshThumbnails: vi.fn(() => order.push('refresh')),
    log: vi.fn((_line: string) => undefined),
    wait: vi.fn((ms: number) => {
      order.push(`wait ${ms}`);
      return Promise.resolve();
    }),
  };
  return { d, calls, order };
}

const durations = { L: { '1': 4000, '2': 5000 }, M: { '1': 1000 } };

describe('mock save', () => {
  it.each([
    // Pictures on and no hint: saved with pictures, nobody asked.
    [{ withImages: true, hintShown: false }, true, false, 'Mock with preview images saved!'],
    // Without pictures, or while the hint shows, the operator confirms first.
    [{ withImages: false, hintShown: false }, true, true, 'Mock saved!'],
    [{ withImages: true, hintShown: true }, true, true, 'Mock with preview images saved!'],
  ])('%j saves (asked: %s)', async (options, _saved, asked, toast) => {
    const { d, calls } = deps({ SaveVmixStateAsMockEnhanced: () => '/m/vmix_main_mock.json' });
    await expect(saveMock(d, { ...options, durations })).resolves.toBe('/m/vmix_main_mock.json');
    expect(d.confirm).toHaveBeenCalledTimes(asked ? 1 : 0);
    expect(calls).toEqual([
      ['SaveVmixStateAsMockEnhanced', ['main', options.withImages, durations]],
    ]);
    expect(calls[0]![1][2]).not.toBe(durations); // a copy goes out
    expect(d.notify).toHaveBeenCalledWith(expect.stringContaining(toast), 'success', 3000);
    expect(d.log).toHaveBeenCalledWith(
      `[MOCK] Speichere main Mock ${options.withImages ? 'mit' : 'ohne'} Thumbnails. Video-List-Dauern: 2 Inputs, 3 Items gecached.`,
    );
    expect(d.log).toHaveBeenCalledWith('[MOCK] Gespeichert: /m/vmix_main_mock.json');
  });

  it('a refused confirmation saves nothing; a failed save says why', async () => {
    const refused = deps({}, false);
    await expect(
      saveMock(refused.d, { withImages: false, hintShown: false, durations }),
    ).resolves.toBeNull();
    expect(refused.calls).toEqual([]);

    const failing = deps({
      SaveVmixStateAsMockEnhanced: () => {
        throw new Error('vMix nicht erreichbar: refused');
      },
    });
    await expect(
      saveMock(failing.d, { withImages: true, hintShown: false, durations: {} }),
    ).resolves.toBeNull();
    expect(failing.d.notify).toHaveBeenCalledWith(
      '❌ Error saving mock file: vMix nicht erreichbar: refused',
      'error',
      5000,
    );
  });
});

describe('mock save measures the list items no one knows first', () => {
  it('stores what it measured in the header and in the file, and logs each list', async () => {
    const { d, calls } = deps({ SaveVmixStateAsMockEnhanced: () => '/m/x.json' });
    const progress = vi.fn();
    const save = vi.fn();
    const measure = vi.fn((options: MeasureDurationsOptions): Promise<DurationReport> => {
      options.onProgress?.(1, 2, 3, 7000);
      const report: DurationReport =
        options.inputKey === 'L'
          ? { success: true, durations: { 3: 7000, 4: 0 }, totalMs: 7000 }
          : { success: false, durations: {}, totalMs: 0 };
      return Promise.resolve(report);
    });
    await saveMock(d, {
      withImages: true,
      hintShown: false,
      durations,
      scan: {
        service: { measureVideoListDurations: measure },
        lists: [
          { key: 'L', title: 'Clips', indices: [3, 4] },
          { key: 'N', title: 'News', indices: [1] },
        ],
        progress,
        save,
      },
    });
    expect(measure.mock.calls.map(([o]): MeasureDurationsOptions => o)).toMatchObject([
      { inputKey: 'L', indices: [3, 4], stepDelayMs: 220 },
      { inputKey: 'N', indices: [1], stepDelayMs: 220 },
    ]);
    expect(progress).toHaveBeenCalledWith('🔍 Scanning "Clips" (1/2)…');
    expect(save.mock.calls).toEqual([['L', { 3: 7000 }]]);
    expect(calls[0]![1][2]).toEqual({ L: { '1': 4000, '2': 5000, '3': 7000 }, M: { '1': 1000 } });
    expect(durations.L).toEqual({ '1': 4000, '2': 5000 }); // the header's own map is left alone
    expect(d.log.mock.calls.map(([line]) => line)).toEqual([
      '[MOCK] Auto-Scan: Clips — 2 fehlende Item-Dauern',
      '[MOCK] ✓ 1 Dauern gemessen für Clips',
      '[MOCK] Auto-Scan: News — 1 fehlende Item-Dauern',
      '[MOCK] ⚠ Scan für News fehlgeschlagen: unbekannt',
      '[MOCK] Speichere main Mock mit Thumbnails. Video-List-Dauern: 2 Inputs, 4 Items gecached.',
      '[MOCK] Gespeichert: /m/x.json',
    ]);
  });
});

describe('mock load and back to live', () => {
  it('serves main from the chosen file, raises the event, then refreshes the pictures', async () => {
    const { d, order } = deps({ SelectMockFile: () => '/m/show.json' });
    await expect(loadMock(d)).resolves.toBe(true);
    expect(order).toEqual([
      'SelectMockFile',
      'SetMockMode',
      'event {"vmixType":"main","filePath":"/m/show.json"}',
      'wait 500',
      'refresh',
    ]);
    expect(vi.mocked(d.bridge.call).mock.calls[1]).toEqual([
      'SetMockMode',
      'main',
      true,
      '/m/show.json',
    ]);
    expect(d.notify).toHaveBeenCalledWith(
      '✅ Mock file loaded successfully: show.json',
      'success',
      3000,
    );
  });

  type Answers = Record<string, (...args: unknown[]) => unknown>;
  it.each<[string, Answers, string[], string | null]>([
    ['a cancelled dialog', { SelectMockFile: (): string => '' }, ['SelectMockFile'], null],
    [
      'a refused mode',
      {
        SelectMockFile: (): string => '/m/x.json',
        SetMockMode: (): never => {
          throw new Error('disk full');
        },
      },
      ['SelectMockFile', 'SetMockMode'],
      '❌ Could not load mock file: disk full',
    ],
  ])('%s changes nothing', async (_name, answers, want, toast) => {
    const { d, order } = deps(answers);
    await expect(loadMock(d)).resolves.toBe(false);
    expect(order).toEqual(want);
    expect(d.announce).not.toHaveBeenCalled();
    if (toast) expect(d.notify).toHaveBeenCalledWith(toast, 'error', 5000);
    else expect(d.notify).not.toHaveBeenCalled();
  });

  it('live: the mode off with an empty path, the toast and the event', async () => {
    const { d, order } = deps({});
    await expect(goLive(d)).resolves.toBe(true);
    expect(vi.mocked(d.bridge.call).mock.calls).toEqual([['SetMockMode', 'main', false, '']]);
    expect(order).toEqual(['SetMockMode', 'event {"vmixType":"main","live":true}']);
    expect(d.notify).toHaveBeenCalledWith('🔴 Activate Live Mode', 'info', 3000);
  });
});
