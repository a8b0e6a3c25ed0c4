import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Executor } from '../../../exec/executor';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import { I18nProvider } from '../../../i18n/I18n';
import type { CueItem, Plan } from '../../../model/plan';
import { ShowLockProvider } from '../../../plan/useShowLock';
import { idlePlayback } from '../../../playback/playbackApi';
import { asPageBridge } from '../../../testing/pageBridge';
import { testCommand, testCue, testInput } from '../../../testing/records';
import { showLockFor } from '../../../testing/showLock';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { CUE_DRAG_TYPE } from '../dropRecords';
import { TimelineView } from '../TimelineView';

const camera = testInput({ key: 'cam', number: 1, title: 'Camera 1', type: 'Capture' });
const cut = testCommand('cut', { vmixCommand: 'Cut', vmixInput: 'cam', inputKey: 'cam' });
const cues: CueItem[] = [
  testCue({
    id: 'c1',
    pos: 1,
    vmixCommands: [cut],
    textLinks: [{ id: 'link', text: 'Lower third', inputNumber: 1, inputData: camera }],
  }),
  testCue({ id: 'c2', pos: 2, vmixCommands: [{ ...cut, id: 'cut2' }] }),
];

function setup(locked: boolean) {
  const plan: Plan = { name: 'Show', description: '', header: {} as Plan['header'], cues };
  const fire = vi.fn((_item: unknown) => Promise.resolve());
  const onUpdateCue = vi.fn<(cue: CueItem) => void>();
  const onReorder = vi.fn<(from: number, to: number) => void>();
  const onAddCue = vi.fn();
  const bridge = asPageBridge({
    kind: 'browser',
    call: vi.fn(() => Promise.resolve(null)),
    on: vi.fn(() => () => undefined),
    once: vi.fn(),
    emit: vi.fn(),
  });
  render(
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge, notify: vi.fn() }}>
        <ShowLockProvider value={showLockFor(locked)}>
          <ExecutionProvider
            value={{ executor: { fire } as unknown as Executor, tally: new TallyStore() }}
          >
            <TimelineView
              plan={plan}
              config={fallbackConfig('EN')}
              dark={false}
              mainInputs={[camera]}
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
              onReorder={onReorder}
              onUpdateCue={onUpdateCue}
              onUpdatePlan={vi.fn()}
              onSaveListDurations={vi.fn()}
              onAddCue={onAddCue}
              onCreatePlan={vi.fn()}
            />
          </ExecutionProvider>
        </ShowLockProvider>
      </ServicesProvider>
    </I18nProvider>,
  );
  return { fire, onUpdateCue, onReorder, onAddCue };
}

const transfer = (data: Record<string, string>) => ({
  types: Object.keys(data),
  getData: (type: string) => data[type] ?? '',
  setData: vi.fn(),
  dropEffect: 'none',
  effectAllowed: 'all',
});

const row = (id: string) => document.querySelector<HTMLElement>(`[data-cue-id="${id}"]`)!;
const EDIT_CONTROLS = ['drag-handle', 'cue-length-calc', 'add-text-link'];

describe('the timeline under the show lock', () => {
  it.each([
    [false, EDIT_CONTROLS, ['menu-execute', 'menu-duration', 'menu-duplicate', 'menu-delete']],
    [true, [], ['menu-execute']],
  ])('locked %s: offers %j in the rows and %j on a right-click', (locked, controls, entries) => {
    const { fire, onUpdateCue, onReorder, onAddCue } = setup(locked);
    const offered = EDIT_CONTROLS.filter((id) => screen.queryAllByTestId(id).length > 0);
    expect(offered).toEqual(controls);
    // The text link still fires; its 🗑️ is an edit.
    expect(within(row('c1')).queryByTitle('Remove text link') !== null).toBe(!locked);
    expect(screen.queryByTestId('timeline-locked') !== null).toBe(locked);

    const addCue = screen.getByTestId<HTMLButtonElement>('add-cue');
    expect(addCue.disabled).toBe(locked);
    fireEvent.click(addCue);
    expect(onAddCue).toHaveBeenCalledTimes(locked ? 0 : 1);

    const button = within(row('c1')).getAllByTestId('cmd-button')[0]!;
    fireEvent.contextMenu(button);
    const menu = screen.getByTestId('command-menu');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((e) => e.dataset.testid),
    ).toEqual(entries);
    expect(within(menu).queryAllByRole('combobox')).toHaveLength(locked ? 0 : 2);
    fireEvent.click(within(menu).getByTestId('menu-execute'));
    fireEvent.click(button);
    expect(fire).toHaveBeenCalledTimes(2);

    // An input dropped on a row, and a row dropped on another.
    const dropped = JSON.stringify({ key: 'cam', number: 1, title: 'Camera 1', type: 'Capture' });
    const segment = within(row('c2')).getByTestId('segment-cell');
    fireEvent.dragOver(segment, { dataTransfer: transfer({ vmixInput: dropped }) });
    fireEvent.drop(segment, { dataTransfer: transfer({ vmixInput: dropped }) });
    fireEvent.dragOver(row('c2'), { dataTransfer: transfer({ [CUE_DRAG_TYPE]: '0' }) });
    fireEvent.drop(row('c2'), { dataTransfer: transfer({ [CUE_DRAG_TYPE]: '0' }) });
    expect(onUpdateCue).toHaveBeenCalledTimes(locked ? 0 : 1);
    expect(onReorder.mock.calls).toEqual(locked ? [] : [[0, 1]]);
  });
});
