import { act, fireEvent, render, screen } from '@testing-library/react';
import { useSyncExternalStore, type ReactElement, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Executor } from '../../../exec/executor';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import { I18nProvider } from '../../../i18n/I18n';
import type { CueItem, Plan } from '../../../model/plan';
import type { VmixInput } from '../../../model/vmix';
import { asPageBridge } from '../../../testing/pageBridge';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { idlePlayback, type PlaybackApi } from '../../../playback/playbackApi';
import * as rowLayout from '../../../plan/rowLayout';
import { PlanStore } from '../../../plan/planStore';
import type * as timelineRow from '../TimelineRow';
import { TimelineView } from '../TimelineView';

// Counts how often rows lay out their buttons: once per render of a row's buttons.
vi.mock('../../../plan/rowLayout', async (original) => {
  const module = await original<typeof rowLayout>();
  return { ...module, layoutCommands: vi.fn(module.layoutCommands) };
});

// Counts the renders of each row: the row component as it is (memoised the same way), noting
// its cue before it draws.
const rowRenders = vi.hoisted(() => [] as string[]);
vi.mock('../TimelineRow', async (original) => {
  const module = await original<typeof timelineRow>();
  const { memo } = await import('react');
  const draw = (
    module.TimelineRow as unknown as { type: (p: timelineRow.TimelineRowProps) => ReactNode }
  ).type;
  return {
    ...module,
    TimelineRow: memo(function CountedRow(props: timelineRow.TimelineRowProps) {
      rowRenders.push(props.cue.id);
      return draw(props);
    }),
  };
});

const input = (key: string, number: number): VmixInput => ({
  key,
  number,
  type: 'Capture',
  title: `Camera${number}`,
  state: 'Running',
  duration: 0,
  position: 0,
  volume: 100,
  muted: false,
});

const cue = (id: string, pos: number, inputKey: string): CueItem => ({
  id,
  pos,
  laenge: '01:00',
  zeit: '',
  zeit_bis: '',
  live_grafik: `Cue ${pos}`,
  beitrag: '',
  sendeort: '',
  velmar_tv: '',
  vmix_effect: '',
  vmix_input: '',
  notes: '',
  technical_notes: '',
  vmixCommands: [
    {
      id: `${id}-cut`,
      name: 'Cut',
      vmixCommand: 'Cut',
      vmixInput: inputKey,
      inputKey,
      description: '',
      category: '',
      apiCall: '',
      created: '',
    },
  ],
});

/** The view on the store's plan, as the main view has it. */
function FromStore({ store, view }: { store: PlanStore; view: (plan: Plan) => ReactElement }) {
  return view(useSyncExternalStore(store.subscribe, () => store.getState().plan)!);
}

function setup(
  playback: PlaybackApi = idlePlayback,
  cues = Array.from({ length: 30 }, (_, i) => cue(`c${i}`, i + 1, `k${(i % 3) + 1}`)),
  store?: PlanStore,
) {
  const inputs = [input('k1', 1), input('k2', 2), input('k3', 3)];
  const plan: Plan = {
    name: 'Show',
    description: '',
    header: { von: '20:00:00' } as Plan['header'],
    cues,
  };
  const onUpdateCue = vi.fn<(cue: CueItem) => void>();
  const tally = new TallyStore();
  const fire = vi.fn((_item: unknown) => Promise.resolve());
  const notify = vi.fn();
  const executor = { fire } as unknown as Executor;
  const bridge = asPageBridge({
    kind: 'browser',
    call: vi.fn(() => Promise.resolve(false)),
    on: vi.fn(() => () => undefined),
    once: vi.fn(),
    emit: vi.fn(),
  });
  // Every render gets fresh callbacks, sets and input records, as the main view's do on each
  // activity-feed event and vMix refresh.
  const view = (shown: Plan = plan) => (
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge, notify }}>
        <ExecutionProvider value={{ executor, tally }}>
          <TimelineView
            plan={shown}
            config={fallbackConfig('EN')}
            dark
            mainInputs={inputs.map((i) => ({ ...i, position: Math.random() }))}
            adsInputs={[]}
            mainService={undefined}
            mainMock={false}
            adsMock={false}
            connected
            pending={new Set()}
            selectedCueId={null}
            webControllerRunning={false}
            playback={playback}
            onSelectCue={vi.fn()}
            onReorder={vi.fn()}
            onUpdateCue={onUpdateCue}
            onUpdatePlan={vi.fn()}
            onSaveListDurations={vi.fn()}
            onAddCue={vi.fn()}
            onCreatePlan={vi.fn()}
          />
        </ExecutionProvider>
      </ServicesProvider>
    </I18nProvider>
  );
  store?.opened(plan);
  const top = () => (store ? <FromStore store={store} view={view} /> : view());
  const { rerender } = render(top());
  return { tally, fire, notify, onUpdateCue, rerender: () => rerender(top()) };
}

const frame = (commandId: string) =>
  document.querySelector(`[data-command-id="${commandId}"]`)?.getAttribute('data-tally');

describe('the timeline on a tally change', () => {
  it('reframes the buttons of the inputs that changed and re-renders no row', () => {
    const { tally, rerender } = setup();
    const layouts = vi.mocked(rowLayout.layoutCommands);
    expect(layouts).toHaveBeenCalled();
    layouts.mockClear();

    act(() => tally.update({ 'Input:2': '1', 'InputPreview:3': '1' }, true));
    expect([frame('c0-cut'), frame('c1-cut'), frame('c2-cut')]).toEqual(['', 'program', 'preview']);
    expect([frame('c28-cut'), frame('c29-cut')]).toEqual(['program', 'preview']);

    act(() => {
      tally.update({ 'Input:3': '1', 'InputPreview:2': '1' }, true);
      rerender();
    });
    expect([frame('c1-cut'), frame('c2-cut')]).toEqual(['preview', 'program']);
    expect(layouts).not.toHaveBeenCalled();
  });

  it('fires the clicked command through the executor', () => {
    const { fire } = setup();
    fireEvent.click(screen.getAllByTestId('cmd-button')[4]!);
    expect(fire).toHaveBeenCalledWith(expect.objectContaining({ id: 'c4-cut' }));
  });
});

describe('the rows after an edit the backend answered with the whole plan', () => {
  const times = (id: string) =>
    document.querySelector(`[data-cue-id="${id}"] .tl-times`)?.textContent ?? '';

  it.each<{ what: string; edit: (plan: Plan) => void; rows: string[]; buttons: string[] }>([
    {
      what: 'a cue added at the end (+ Add Cue)',
      edit: (p) => void p.cues.push(cue('new', 31, 'k1')),
      rows: ['new'],
      buttons: ['new'],
    },
    {
      what: 'the text of one cue (the cue editor)',
      edit: (p) => void (p.cues[5]!.beitrag = 'Interview'),
      rows: ['c5'],
      buttons: ['c5'],
    },
    {
      // Every later row shows a new start and end; their buttons stay as they were drawn.
      what: 'the length of one cue',
      edit: (p) => void (p.cues[27]!.laenge = '02:00'),
      rows: ['c27', 'c28', 'c29'],
      buttons: ['c27'],
    },
  ])('$what redraws only the rows that show something new', ({ edit, rows, buttons }) => {
    const store = new PlanStore(
      asPageBridge({ call: vi.fn(() => Promise.resolve()), on: vi.fn() }),
    );
    setup(idlePlayback, undefined, store);
    const next = JSON.parse(JSON.stringify(store.getState().plan)) as Plan;
    edit(next);
    const before = { c28: times('c28'), c29: times('c29') };
    const layouts = vi.mocked(rowLayout.layoutCommands);
    layouts.mockClear();
    rowRenders.length = 0;

    act(() => store.adopt(next));

    expect(rowRenders.sort()).toEqual(rows);
    const laidOut = layouts.mock.calls.map(([commands]) => commands[0]!.id.replace(/-cut$/, ''));
    expect(laidOut.sort()).toEqual(buttons);
    // What the rows show follows the answer.
    expect(document.querySelectorAll('[data-testid="cue-row"]')).toHaveLength(next.cues.length);
    expect(document.querySelector('[data-cue-id="c5"] .tl-beitrag')?.textContent ?? '').toBe(
      next.cues[5]!.beitrag,
    );
    const shifted = rows.includes('c28');
    expect(times('c28') === before.c28).toBe(!shifted);
    expect(times('c29')).toBe(shifted ? '20:30:0020:31:00' : before.c29);
  });
});

describe('the length of a row', () => {
  const times = (id: string) =>
    document.querySelector(`[data-cue-id="${id}"] .tl-times`)?.textContent ?? '';

  it('marks a stored length that is no length, with the rule as its tooltip, and counts 0:00', () => {
    setup(idlePlayback, [
      { ...cue('bad', 1, 'k1'), laenge: '99:99:99' },
      { ...cue('ok', 2, 'k2'), laenge: '230' },
    ]);
    const marks = screen.getAllByTestId('length-invalid');
    expect(marks).toHaveLength(1);
    expect(marks[0]!.closest('[data-cue-id]')?.getAttribute('data-cue-id')).toBe('bad');
    expect(marks[0]!.getAttribute('title')).toBe(
      'Invalid length: m:ss, h:mm:ss or minutes (230 = 3:50:00), at most 23:59:59',
    );
    expect(times('bad')).toBe('20:00:0020:00:00');
    expect(times('ok')).toBe('20:00:0023:50:00');
    expect(screen.getByTestId('total-duration').textContent).toContain('3:50:00');
  });

  it('🧮 writes the length of the commands and hands the length back to them', () => {
    const view = setup(idlePlayback, [{ ...cue('typed', 1, 'k1'), manualDuration: true }]);
    fireEvent.click(screen.getByTestId('cue-length-calc'));
    expect(view.onUpdateCue).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'typed', manualDuration: false }),
    );
  });
});

describe('the ▶ of a row', () => {
  const twoClicks = (gapMs: number) => {
    vi.useFakeTimers();
    try {
      const jumpToCue = vi.fn();
      const { notify } = setup({ ...idlePlayback, jumpToCue });
      const play = () => fireEvent.click(screen.getAllByTestId('cue-play')[2]!);
      play();
      act(() => {
        vi.advanceTimersByTime(gapMs);
      });
      play();
      return { jumpToCue, texts: notify.mock.calls.map((call) => call[0] as string) };
    } finally {
      vi.useRealTimers();
    }
  };

  it('starts auto-playback at the cue on a second click within 5 s', () => {
    const { jumpToCue, texts } = twoClicks(4000);
    expect(jumpToCue).toHaveBeenCalledWith('c2');
    expect(texts).toEqual([
      'Click again to start auto-playback at this cue 3',
      '▶️ Start at cue 3',
    ]);
  });

  it('arms again when the second click comes after 6 s', () => {
    const { jumpToCue, texts } = twoClicks(6000);
    expect(jumpToCue).not.toHaveBeenCalled();
    expect(texts).toEqual([
      'Click again to start auto-playback at this cue 3',
      'Click again to start auto-playback at this cue 3',
    ]);
  });
});

describe('the playback controls of the toolbar', () => {
  const playbackWith = (state: Partial<ReturnType<PlaybackApi['getState']>>) => {
    const current = { ...idlePlayback.getState(), ...state };
    return {
      ...idlePlayback,
      available: true,
      getState: () => current,
      toggle: vi.fn(),
      setManualAwake: vi.fn(),
    };
  };

  it('P toggles auto-playback once, but not in a field or drop-down, nor with a modifier', () => {
    const playback = playbackWith({});
    setup(playback);
    fireEvent.keyDown(document.body, { key: 'p' });
    fireEvent.keyDown(document.body, { key: 'p', repeat: true });
    for (const tag of ['input', 'select']) {
      const field = document.createElement(tag);
      document.body.append(field);
      fireEvent.keyDown(field, { key: 'p' });
      field.remove();
    }
    fireEvent.keyDown(document.body, { key: 'p', ctrlKey: true });
    expect(playback.toggle).toHaveBeenCalledTimes(1);
  });

  it('☕ shows while the machine is kept awake for any reason, ✓ only for the toggle', () => {
    const playback = playbackWith({ awake: true, manualAwake: false, playing: true });
    setup(playback);
    const button = screen.getByTestId('stay-awake-toggle');
    expect(button.textContent).toBe('☕');
    fireEvent.click(button);
    expect(playback.setManualAwake).toHaveBeenCalledWith(true);
    expect(screen.getByTestId<HTMLButtonElement>('playback-stop').disabled).toBe(false);
    expect(screen.getByTestId<HTMLButtonElement>('schedule-button').disabled).toBe(true);
  });
});
