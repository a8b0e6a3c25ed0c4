import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import type { Executor } from '../../../exec/executor';
import { I18nProvider } from '../../../i18n/I18n';
import type { VmixInput } from '../../../model/vmix';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { asPageBridge } from '../../../testing/pageBridge';
import { testInput } from '../../../testing/records';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import { InputBrowser } from '../InputBrowser';
import { forgetListItems } from '../useListItems';

const PIC = 'data:image/jpeg;base64,AAAA';

const INPUTS = [
  testInput({ key: 'cam1', number: 1, type: 'Capture', title: 'Camera1' }),
  testInput({ key: 'cam2', number: 2, type: 'Capture', title: 'Camera2', thumbnail: PIC }),
  testInput({ key: 'clip', number: 3, type: 'Video', title: 'Opener.mp4', duration: 15000 }),
];

/** A stand-in for the browser's observer: the test says which lines are in view. */
class FakeObserver {
  static current: FakeObserver | null = null;
  readonly watched = new Set<Element>();
  constructor(readonly report: IntersectionObserverCallback) {
    FakeObserver.current = this;
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  show(visible: (id: string) => boolean) {
    const entries = [...this.watched].map((target) => ({
      target,
      isIntersecting: visible((target as HTMLElement).dataset.lineId ?? ''),
    }));
    this.report(entries as unknown as IntersectionObserverEntry[], this as never);
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  forgetListItems();
});

function setup(
  options: {
    inputs?: VmixInput[];
    connected?: boolean;
    mock?: boolean;
    answers?: Record<string, (...args: unknown[]) => unknown>;
    rawSend?: (fn: string, params?: Record<string, string>) => Promise<void>;
    ads?: VmixInput[];
    videoListDurations?: Record<string, Record<string, number>>;
    onSaveListDurations?: (key: string, durations: Record<number, number>) => void;
  } = {},
) {
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  const base = fallbackConfig('EN');
  const config = {
    ...base,
    snapshot_proxy_enabled: true,
    vmix_ads: { ...base.vmix_ads, enabled: options.ads !== undefined },
  };
  const call = vi.fn((name: string, ...args: unknown[]) => {
    const answer = options.answers?.[name];
    return Promise.resolve().then(() => {
      if (answer) return answer(...args);
      if (name === 'EmbeddedThumbServerActive') return true;
      if (name === 'LoadConfig') return config;
      return null;
    });
  });
  const notify = vi.fn();
  const rawSend = vi.fn(options.rawSend ?? (() => Promise.resolve()));
  const bridge = asPageBridge({ kind: 'browser', call, on: vi.fn(), once: vi.fn(), emit: vi.fn() });
  const view = render(
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge, notify }}>
        <ExecutionProvider
          value={{ executor: { rawSend } as unknown as Executor, tally: new TallyStore() }}
        >
          <InputBrowser
            config={config}
            main={options.inputs ?? INPUTS}
            ads={options.ads ?? []}
            connected={{ main: options.connected ?? true, ads: options.ads !== undefined }}
            mock={{ main: options.mock ?? false, ads: false }}
            tallyLost={false}
            state={null}
            tally={new TallyStore()}
            videoListDurations={options.videoListDurations}
            onSaveListDurations={options.onSaveListDurations}
          />
        </ExecutionProvider>
      </ServicesProvider>
    </I18nProvider>,
  );
  const fetched = () =>
    call.mock.calls.filter(([name]) => name === 'FetchSnapshotFromProxy').map(([, key]) => key);
  return { view, call, notify, rawSend, fetched, config };
}

const line = (title: string) =>
  screen.getAllByTestId('ib-line').find((el) => el.textContent?.includes(title))!;

describe('the input browser', () => {
  it('shows the cameras open, the other kinds closed, and searches across them', () => {
    setup();
    const heads = screen.getAllByTestId('ib-group-head').map((h) => h.textContent);
    expect(heads).toEqual(['▼ 📹 Cameras (2)', '▶ 🎬 Videos (1)']);
    expect(screen.getAllByTestId('ib-line')).toHaveLength(2);

    fireEvent.click(screen.getByTestId('ib-expand'));
    expect(screen.getAllByTestId('ib-line').map((l) => l.dataset.lineId)).toEqual([
      'main_1',
      'main_2',
      'main_3',
    ]);
    expect(line('Opener').textContent).toContain('⏱️ 00:00:15');

    fireEvent.change(screen.getByTestId('ib-search'), { target: { value: 'opener' } });
    expect(screen.getAllByTestId('ib-line').map((l) => l.dataset.lineId)).toEqual(['main_3']);
    expect(screen.getByTestId('ib-found').textContent).toBe('Found inputs: 1');
    fireEvent.change(screen.getByTestId('ib-search'), { target: { value: 'zzz' } });
    expect(screen.getByTestId('ib-found').textContent).toBe(
      'No inputs found. Try different search terms.',
    );
  });

  it('asks the thumbnail server only for lines in view that have no picture of their own', async () => {
    const { fetched, view } = setup({
      answers: { FetchSnapshotFromProxy: (key) => (key === 'clip' ? PIC : '') },
    });
    fireEvent.click(screen.getByTestId('ib-expand'));
    // Before the fetch delay runs out, the observer says the clip's line is out of view.
    act(() => FakeObserver.current!.show((id) => id !== 'main_3'));
    await waitFor(() => expect(fetched()).toEqual(['cam1']));
    // cam1 answered no picture: its line is marked failed, and is not asked again.
    await waitFor(() =>
      expect(within(line('Camera1')).getByTestId('ib-picture-failed')).toBeTruthy(),
    );
    expect(within(line('Camera2')).getByTestId('ib-picture').getAttribute('src')).toBe(PIC);

    act(() => FakeObserver.current!.show(() => true));
    await waitFor(() => expect(fetched()).toEqual(['cam1', 'clip']));
    await waitFor(() =>
      expect(within(line('Opener')).getByTestId('ib-picture').getAttribute('src')).toBe(PIC),
    );
    expect(screen.getByTestId('ib-status').textContent).toBe(
      '📸 Thumbnail Server active | Cache: 1 Images | ⏱️ 5 min',
    );

    // The refresh forgets failures and the panel cache: everything in view is asked again.
    act(() => window.refreshVmixThumbnails!());
    await waitFor(() => expect(fetched()).toEqual(['cam1', 'clip', 'cam1', 'clip']));
    view.unmount();
    expect(window.refreshVmixThumbnails).toBeUndefined();
  });

  it.each([
    ['click', null, 'PreviewInput', '👁️ Camera1 → Preview (MAIN)'],
    ['ib-cut', null, 'Cut', '✂️ Camera1 → Program (MAIN)'],
    ['ib-restart', null, 'Restart', '🔄 Camera1 → Restart (MAIN)'],
    ['click', 'HTTP 500', 'PreviewInput', '❌ Preview fehlgeschlagen: HTTP 500'],
    ['ib-cut', 'timed out', 'Cut', '❌ Cut fehlgeschlagen: timed out'],
  ])(
    '%s (failure: %s) sends %s through the executor and toasts %j',
    async (what, failure, fn, toast) => {
      const { rawSend, notify } = setup({
        rawSend: () => (failure ? Promise.reject(new Error(failure)) : Promise.resolve()),
      });
      const target = line('Camera1');
      if (what === 'click') fireEvent.click(target);
      else fireEvent.click(within(target).getByTestId(what));
      await waitFor(() =>
        expect(notify).toHaveBeenCalledWith(toast, failure ? 'error' : 'info', 2000, 'left'),
      );
      expect(rawSend).toHaveBeenCalledWith(fn, { Input: '1' });
      expect(target.classList.contains('previewed')).toBe(what === 'click' && !failure);
    },
  );

  it('in mock mode a click sends nothing, says so and still marks the input previewed', () => {
    const { rawSend, notify } = setup({ mock: true });
    fireEvent.click(line('Camera1'));
    expect(rawSend).not.toHaveBeenCalled();
    expect(notify).toHaveBeenCalledWith(
      '🎭 👁️ Camera1 → Preview (MAIN MOCK)',
      'warning',
      2000,
      'left',
    );
    expect(line('Camera1').classList).toContain('previewed');
    expect(screen.getByTestId('ib-mock-badge').textContent).toBe('🎭 MOCK');
    expect(screen.queryByTestId('ib-mock-save')).toBeNull();
  });

  it('drags an input in the three types the timeline reads', () => {
    setup();
    const data = new Map<string, string>();
    fireEvent.dragStart(line('Camera2'), {
      dataTransfer: { setData: (type: string, value: string) => data.set(type, value) },
    });
    expect([...data.keys()]).toEqual(['text/plain', 'vmixInput', 'application/json']);
    expect(JSON.parse(data.get('vmixInput')!)).toMatchObject({
      key: 'cam2',
      number: 2,
      source: 'vmix_main',
      thumbnail: PIC,
    });
  });

  it('offline: the quick-connect form saves the address as the live main instance', async () => {
    const { call } = setup({ connected: false });
    const announced = vi.fn();
    window.addEventListener('mock-mode-changed', announced);
    expect(screen.getByTestId('ib-offline').textContent).toBe('🔴 vMix not connected');
    const field = screen.getByTestId('ib-connect-address');
    fireEvent.change(field, { target: { value: ' 10.0.0.7 ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(announced).toHaveBeenCalled());
    window.removeEventListener('mock-mode-changed', announced);
    const saved = call.mock.calls.find(([name]) => name === 'SaveConfig')![1] as {
      vmix_main: Record<string, unknown>;
    };
    expect(saved.vmix_main).toMatchObject({
      ip: '10.0.0.7',
      port: 8088,
      enabled: true,
      use_mock_file: false,
    });
  });

  it("learns a video list's item lengths once, saves the new ones and drags an item with its own", async () => {
    const list = testInput({
      key: 'L',
      number: 6,
      type: 'VideoList',
      title: 'Clips',
      items: [
        { index: 1, name: 'a.mp4', source: 'C:/a.mp4', selected: true },
        { index: 2, name: 'b.mp4', source: 'C:/b.mp4' },
      ],
    });
    const onSave = vi.fn();
    const { call, view } = setup({
      inputs: [list],
      videoListDurations: { L: { '1': 4000 } },
      onSaveListDurations: onSave,
      answers: {
        ListItemsFromThumbServer: () =>
          '{"items":[{"index":1,"durationMs":4000},{"index":2,"durationMs":65000}]}',
        FetchListItemThumb: (_key, index) => (index === 2 ? PIC : ''),
        FetchSnapshotFromProxy: () => '',
      },
    });
    fireEvent.click(screen.getByTestId('ib-expand'));
    await waitFor(() => expect(onSave).toHaveBeenCalledWith('L', { 2: 65000 }));
    const items = () => screen.getAllByTestId('ib-item');
    await waitFor(() => expect(items()[1]!.textContent).toBe('21:05b.mp4'));
    expect(items()[0]!.textContent).toBe('10:04a.mp4✓');
    await waitFor(() => expect(items()[1]!.querySelector('img')?.getAttribute('src')).toBe(PIC));

    const data = new Map<string, string>();
    fireEvent.dragStart(items()[1]!, {
      dataTransfer: { setData: (type: string, value: string) => data.set(type, value) },
    });
    expect(JSON.parse(data.get('application/json')!)).toMatchObject({
      playlistItem: true,
      itemIndex: 2,
      itemDuration: 65000,
      thumbnail: PIC,
    });
    // Once per key for the run: a panel built again (layout switched back) asks nothing again,
    // though it runs its rounds (it asks for the input's own picture).
    view.unmount();
    const again = setup({ inputs: [list], answers: { FetchSnapshotFromProxy: () => '' } });
    await waitFor(() => expect(again.fetched()).toEqual(['L']));
    expect(again.call.mock.calls.map(([name]) => name)).not.toContain('ListItemsFromThumbServer');
    expect(call.mock.calls.filter(([name]) => name === 'ListItemsFromThumbServer')).toHaveLength(1);
  });

  it('the ads section has its own kinds, sends to the ads instance and says ADS', async () => {
    const { call, notify, rawSend } = setup({
      ads: [
        testInput({ key: 'a1', number: 1, type: 'Capture', title: 'Sponsor Cam' }),
        testInput({ key: 'a2', number: 2, type: 'Video', title: 'Spot.mp4' }),
      ],
    });
    const ads = within(screen.getByTestId('ib-section-ads'));
    expect(ads.getByRole('heading').textContent).toBe('📢 vMix Ads (2 Inputs)');
    fireEvent.click(screen.getByTestId('ib-expand'));
    // Expand all opens the main section's kinds only.
    expect(ads.getAllByTestId('ib-group-head').map((h) => h.textContent)).toEqual([
      '▼ 📹 Cameras (1)',
      '▶ 🎬 Videos (1)',
    ]);
    const line = ads.getByTestId('ib-line');
    expect(line.dataset.lineId).toBe('ads_1');
    expect(line.querySelector('.ib-number')?.textContent).toBe('A1');
    fireEvent.click(line);
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith('👁️ Sponsor Cam → Preview (ADS)', 'info', 2000, 'left'),
    );
    expect(call).toHaveBeenCalledWith('SendVmixCommand', 'ads', 'PreviewInput', { Input: '1' });
    expect(rawSend).not.toHaveBeenCalled();
  });
});
