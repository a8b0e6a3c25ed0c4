// The timeline's pictures on the page's real plan store and cue operations, with the backend
// faked at the bridge: what the rows show, what a drop stores, what a plan-wide refresh keeps.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useSyncExternalStore } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Executor } from '../../../exec/executor';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import { I18nProvider } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { Plan } from '../../../model/plan';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { PlanStore } from '../../../plan/planStore';
import { idlePlayback } from '../../../playback/playbackApi';
import { asPageBridge } from '../../../testing/pageBridge';
import { testCommand, testCue, testInput } from '../../../testing/records';
import { thumbnailCache } from '../../../thumbs/thumbnailCache';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import { useCueOperations } from '../cueOperations';
import { TimelineView } from '../TimelineView';

const pic = (bytes: string) => `data:image/jpeg;base64,${btoa(bytes)}`;
const camera = testInput({ key: 'cam', number: 1, title: 'Camera 1', type: 'Capture' });
const clip = testInput({ key: 'clip', number: 2, title: 'Clip', type: 'Video' });
const withInput = (id: string, key: string, number: number, fields = {}) =>
  testCommand(id, { vmixInput: key, inputKey: key, vmixInputData: { key, number }, ...fields });

const startPlan = (): Plan => ({
  name: 'Show',
  description: '',
  header: { sendung: 'Show' } as Plan['header'],
  cues: [
    testCue({ id: 'c1', pos: 1, live_grafik: 'Opener', vmixCommands: [withInput('a', 'cam', 1)] }),
    testCue({ id: 'c2', pos: 2, live_grafik: 'Talk', vmixCommands: [withInput('b', 'clip', 2)] }),
  ],
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

type Handler = (...args: unknown[]) => Promise<unknown>;

/** The page's plan store and cue operations around the timeline, as the main view wires them. */
function setup(handlers: Record<string, Handler>, config: Partial<Config> = {}) {
  const marked: Plan[] = [];
  const call = vi.fn((name: string, ...args: unknown[]) => {
    const handler = handlers[name];
    if (handler) return handler(...args);
    if (name === 'MarkPlanAsModified') {
      marked.push(args[0] as Plan);
      return Promise.resolve(null);
    }
    if (name === 'UpdateCue') {
      const [plan, id, cue] = args as [Plan, string, Plan['cues'][number]];
      return Promise.resolve({ ...plan, cues: plan.cues.map((c) => (c.id === id ? cue : c)) });
    }
    return Promise.reject(new Error(`no ${name} here`));
  });
  const bridge = asPageBridge({
    kind: 'browser',
    call,
    on: vi.fn(() => () => undefined),
    once: vi.fn(),
    emit: vi.fn(),
  });
  const store = new PlanStore(bridge, undefined);
  store.opened(startPlan());
  const notify = vi.fn();
  const t = (key: string) => key;
  function Page() {
    const plan = useSyncExternalStore(store.subscribe, () => store.getState().plan);
    const ops = useCueOperations({ bridge, notify }, store, t);
    return (
      <TimelineView
        plan={plan}
        config={{ ...fallbackConfig('EN'), ...config }}
        dark={false}
        mainInputs={[camera, clip]}
        adsInputs={[]}
        mainService={undefined}
        mainMock={false}
        adsMock={false}
        connected
        pending={new Set()}
        selectedCueId={null}
        webControllerRunning={false}
        playback={idlePlayback}
        onSelectCue={vi.fn()}
        onReorder={vi.fn()}
        onUpdateCue={(cue) => ops.updateCue(cue)}
        onUpdatePlan={ops.updatePlan}
        onSaveListDurations={vi.fn()}
        onAddCue={vi.fn()}
        onCreatePlan={vi.fn()}
      />
    );
  }
  render(
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge, notify }}>
        <ExecutionProvider
          value={{ executor: { fire: vi.fn() } as unknown as Executor, tally: new TallyStore() }}
        >
          <Page />
        </ExecutionProvider>
      </ServicesProvider>
    </I18nProvider>,
  );
  const fetched = () =>
    call.mock.calls.filter(([name]) => name === 'FetchSnapshotFromProxy').map(([, key]) => key);
  return { store, marked, call, fetched, notify };
}

const button = (id: string) =>
  document.querySelector<HTMLElement>(`[data-testid="cmd-button"][data-command-id="${id}"]`)!;
const shown = (id: string) => button(id)?.querySelector('img')?.getAttribute('src') ?? null;

/** The input browser's drop of `input` on a cue's Segment cell. */
function dropOn(cueId: string, input: object) {
  const dropped = JSON.stringify(input);
  const cell = document.querySelector(`[data-cue-id="${cueId}"] [data-testid="segment-cell"]`)!;
  const transfer = {
    types: ['vmixInput'],
    getData: (type: string) => (type === 'vmixInput' ? dropped : ''),
  };
  fireEvent.drop(cell, { dataTransfer: transfer });
}

/** Settles a held answer and lets the page take it in. */
const settle = (answer: () => void) =>
  act(async () => {
    answer();
    await Promise.resolve();
  });

beforeEach(() => thumbnailCache.clear());

describe("the timeline's pictures", () => {
  it('fetches the pictures the plan lacks ahead and shows each once it arrives', async () => {
    const answers = { cam: deferred<string>(), clip: deferred<string>() };
    const { fetched } = setup({
      FetchSnapshotFromProxy: (key) => answers[key as 'cam' | 'clip'].promise,
    });
    await waitFor(() => expect(fetched()).toEqual(['cam', 'clip']));
    // Nothing blocks on the server: the rows are there, with plain buttons, meanwhile.
    expect(button('a').className).toContain('tl-cmd');
    await settle(() => answers.cam.resolve(pic('cam')));
    expect(shown('a')).toBe(pic('cam'));
    expect(shown('b')).toBeNull();
    // A server that answers with no picture leaves the plain button.
    await settle(() => answers.clip.resolve('<html>503</html>'));
    expect(shown('b')).toBeNull();
    expect(button('b').className).toContain('tl-cmd');
  });

  it('on hover only, fetches a picture when the pointer rests on its command', async () => {
    const { fetched } = setup(
      { FetchSnapshotFromProxy: (key) => Promise.resolve(pic(String(key))) },
      { thumbnail_mode: 'hover' },
    );
    await settle(() => undefined);
    expect(fetched()).toEqual([]);
    fireEvent.pointerEnter(button('b'));
    await waitFor(() => expect(shown('b')).toBe(pic('clip')));
    expect(fetched()).toEqual(['clip']);
  });

  it('gives a dropped input without a picture one from the server, on the cue as it is then', async () => {
    const picture = deferred<string>();
    const { store, fetched } = setup({
      FetchSnapshotFromProxy: (key) =>
        key === 'cam' ? picture.promise : Promise.reject(new Error('down')),
    });
    dropOn('c2', { ...camera, source: 'vmix_main', thumbnail: null });
    await waitFor(() => expect(store.getState().plan!.cues[1]!.vmixCommands).toHaveLength(2));
    // Meanwhile the cue is renamed: the picture must not undo that.
    await act(() =>
      store.change({
        cues: store
          .getState()
          .plan!.cues.map((c) => (c.id === 'c2' ? { ...c, live_grafik: 'Renamed' } : c)),
      }),
    );
    await settle(() => picture.resolve(pic('cam')));
    await waitFor(() => {
      const cue = store.getState().plan!.cues[1]!;
      expect(cue.live_grafik).toBe('Renamed');
      expect(cue.vmixCommands![1]!.thumbnail).toBe(pic('cam'));
    });
    expect(fetched()).toContain('cam');
  });

  it("keeps a second drop whose answer is still out when the first one's picture comes", async () => {
    const picture = deferred<string>();
    const held: Array<() => void> = [];
    let updates = 0;
    const { store } = setup({
      FetchSnapshotFromProxy: (key) =>
        key === 'cam' ? picture.promise : Promise.reject(new Error('down')),
      // The first cue update is answered at once, every later one only when the test says.
      UpdateCue: (...args) => {
        const [plan, id, cue] = args as [Plan, string, Plan['cues'][number]];
        const answer = { ...plan, cues: plan.cues.map((c) => (c.id === id ? cue : c)) };
        if (updates++ === 0) return Promise.resolve(answer);
        return new Promise((resolve) => held.push(() => resolve(answer)));
      },
    });
    dropOn('c2', { ...camera, source: 'vmix_main', thumbnail: null });
    await waitFor(() => expect(store.getState().plan!.cues[1]!.vmixCommands).toHaveLength(2));
    const first = store.getState().plan!.cues[1]!.vmixCommands![1]!.id;
    dropOn('c2', { ...clip, source: 'vmix_main', thumbnail: pic('own') });
    await waitFor(() => expect(held).toHaveLength(1));
    await settle(() => picture.resolve(pic('cam')));
    await settle(() => held.splice(0).forEach((answer) => answer()));
    await settle(() => held.splice(0).forEach((answer) => answer()));
    const commands = store.getState().plan!.cues[1]!.vmixCommands!;
    expect(commands.map((c) => c.id)).toEqual([
      'b',
      first,
      expect.stringMatching(/^cmd_cut_clip_/),
    ]);
    // The row shows the first drop's picture from the cache whatever the plan's copy holds.
    expect(shown(first)).toBe(pic('cam'));
  });

  it('takes only the pictures of a plan-wide refresh: an edit made while it runs survives', async () => {
    const answer = deferred<Plan>();
    const { store, marked, notify } = setup({
      FetchSnapshotFromProxy: () =>
        Promise.reject(new Error('thumbnail server returned status 503')),
      RefreshAllThumbnailsInPlan: () => answer.promise,
    });
    const asked = store.getState().plan!;
    fireEvent.click(screen.getByTestId('refresh-thumbnails'));
    expect(screen.getByTestId('thumbnail-refresh-progress').textContent).toBe(
      'Refreshing 2 thumbnails (about 1 s)',
    );
    // While it runs: a cue renamed, a command added, the header changed.
    const edited: Plan = {
      ...asked,
      header: { ...asked.header, sendung: 'Late title' },
      cues: [
        { ...asked.cues[0]!, live_grafik: 'Renamed' },
        {
          ...asked.cues[1]!,
          vmixCommands: [...asked.cues[1]!.vmixCommands!, withInput('late', 'cam', 1)],
        },
      ],
    };
    await act(() => store.edit(edited));
    // The backend answers with the plan it was given, pictures added.
    await settle(() =>
      answer.resolve({
        ...asked,
        cues: asked.cues.map((cue) => ({
          ...cue,
          vmixCommands: cue.vmixCommands!.map((c) => ({ ...c, thumbnail: pic(c.id) })),
        })),
      }),
    );
    const after = store.getState().plan!;
    expect(after.header.sendung).toBe('Late title');
    expect(after.cues.map((c) => c.live_grafik)).toEqual(['Renamed', 'Talk']);
    expect(after.cues.flatMap((c) => c.vmixCommands!.map((x) => [x.id, x.thumbnail]))).toEqual([
      ['a', pic('a')],
      ['b', pic('b')],
      ['late', undefined],
    ]);
    // The backend's copy, which the next save writes, is that plan too, marked modified.
    expect(marked.at(-1)).toBe(after);
    expect(store.getState().modified).toBe(true);
    expect(shown('a')).toBe(pic('a'));
    expect(screen.queryByTestId('thumbnail-refresh-progress')).toBeNull();
    expect(notify).toHaveBeenCalledWith('✅ Thumbnails refreshed', 'success');
  });
});
