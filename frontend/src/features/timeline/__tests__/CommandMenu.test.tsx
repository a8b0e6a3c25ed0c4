import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import type { Executor } from '../../../exec/executor';
import { I18nProvider } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { CueItem, VmixCommand } from '../../../model/plan';
import type { VmixInput } from '../../../model/vmix';
import { testCue } from '../../../testing/records';
import { ServicesProvider, type Services } from '../../../ui/services';
import type {
  DurationReport,
  MeasureDurationsOptions,
  VmixApiService,
} from '../../../vmix/VmixApiService';
import { TallyStore } from '../../../vmix/tallyStore';
import { CommandMenu } from '../CommandMenu';
import type { CommandMenuEnv } from '../commandMenuEnv';

const input = (fields: Partial<VmixInput>): VmixInput => ({
  key: 'k',
  number: 1,
  type: 'Video',
  title: 'Clip',
  state: 'Running',
  duration: 0,
  position: 0,
  volume: 100,
  muted: false,
  ...fields,
});

const listInput = input({
  key: 'key-list',
  number: 4,
  type: 'VideoList',
  title: 'Clips',
  items: [
    { index: 1, name: 'Intro', source: 'intro.mp4', duration: 10000 },
    { index: 2, name: 'Middle', source: 'middle.mp4', duration: 20000 },
    { index: 3, name: 'Outro', source: 'outro.mp4' },
  ],
});

const cut: VmixCommand = {
  id: 'cmd_cut',
  name: '✂️ Cut: Opener · Studio',
  vmixCommand: 'Cut',
  vmixInput: 'key-opener',
  inputKey: 'key-opener',
  inputTitle: 'Opener',
  params: {},
  description: 'Cut Input 1: Opener',
  category: 'transition',
  apiCall: 'Function=Cut&Input=key-opener',
  created: '2026-12-01T10:00:00.000Z',
  savedDurationMs: 90000,
};

const selectIndex: VmixCommand = {
  ...cut,
  id: 'cmd_list',
  name: '🎞️ Intro · Clips',
  vmixCommand: 'SelectIndex',
  vmixInput: 'key-list',
  inputKey: 'key-list',
  inputTitle: 'Clips',
  params: { Value: '1', Transition: 'Fade' },
  apiCall: 'Function=SelectIndex&Input=key-list&Value=1',
  savedDurationMs: 8000,
};

const baseCue = testCue({ vmixCommands: [cut, selectIndex] });

/** A main vMix client whose list measurement the test answers. */
function fakeService(answer: (options: MeasureDurationsOptions) => Promise<DurationReport>) {
  const measure = vi.fn(answer);
  return { service: { measureVideoListDurations: measure } as unknown as VmixApiService, measure };
}

interface Setup {
  command?: VmixCommand;
  kind?: 'command' | 'measure';
  editMode?: boolean;
  env?: Partial<CommandMenuEnv>;
}

/** The menu as the timeline shows it: closing unmounts it, the outside button opens it again. */
function setup({ command = cut, kind, editMode = true, env = {} }: Setup = {}) {
  const notify = vi.fn<Services['notify']>();
  const onUpdateCue = vi.fn<(cue: CueItem) => void>();
  const onSaveListDurations = vi.fn<CommandMenuEnv['onSaveListDurations']>();
  const fire = vi.fn<Executor['fire']>(() => Promise.resolve());
  const executor = { fire } as unknown as Executor;
  const fullEnv: CommandMenuEnv = {
    mainInputs: [input({ key: 'key-opener', number: 1, title: 'Opener' }), listInput],
    adsInputs: [input({ key: 'key-ad', number: 3, title: 'Ad', state: 'Paused' })],
    mainService: undefined,
    mainMock: false,
    playing: false,
    config: { default_image_duration: 5 } as Config,
    onSaveListDurations,
    ...env,
  };

  function Harness() {
    const [open, setOpen] = useState(true);
    const [cue, setCue] = useState(baseCue);
    const shown = cue.vmixCommands?.find((c) => c.id === command.id) ?? command;
    return (
      <>
        <button type="button" data-testid="outside" onClick={() => setOpen(true)}>
          outside
        </button>
        {open ? (
          <CommandMenu
            cue={cue}
            command={shown}
            x={40}
            y={60}
            kind={kind}
            editMode={editMode}
            env={fullEnv}
            onUpdateCue={(next) => {
              onUpdateCue(next);
              setCue(next);
            }}
            onClose={() => setOpen(false)}
          />
        ) : null}
      </>
    );
  }

  render(
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge: {} as Services['bridge'], notify }}>
        <ExecutionProvider value={{ executor, tally: new TallyStore() }}>
          <Harness />
        </ExecutionProvider>
      </ServicesProvider>
    </I18nProvider>,
  );
  const toasts = () => notify.mock.calls.map(([text, level]) => [text, level]);
  const stored = () => onUpdateCue.mock.lastCall?.[0];
  return { fire, toasts, notify, onUpdateCue, onSaveListDurations, stored };
}

const menu = () => screen.queryByTestId('command-menu');

afterEach(() => {
  vi.useRealTimers();
});

describe('CommandMenu', () => {
  it('shows the command and, outside edit mode, only Execute, which fires it', () => {
    const { fire } = setup({ editMode: false });
    const box = menu()!;
    expect([...box.querySelectorAll('.command-menu-name')].map((e) => e.textContent)).toEqual([
      '✂️ Cut: Opener',
      'Studio',
    ]);
    expect(box.textContent).toContain('Cut → Opener');
    expect(box.textContent).toContain('API: Function=Cut&Input=key-opener');
    expect(box.style.left).toBe('40px');
    expect(
      within(box)
        .getAllByRole('menuitem')
        .map((e) => e.dataset.testid),
    ).toEqual(['menu-execute']);

    fireEvent.click(screen.getByTestId('menu-execute'));
    expect(fire.mock.calls).toEqual([[cut]]);
    expect(menu()).toBeNull();
  });

  it("a thumbnail's ⏱ offers the two item measurements alone, and nothing outside edit mode", () => {
    setup({ command: selectIndex, kind: 'measure' });
    const entries = within(screen.getByTestId('measure-menu'))
      .getAllByRole('menuitem')
      .map((e) => e.textContent);
    expect(entries).toEqual(["🔍 Measure this item's duration", '🔎 Measure from item to end']);
    expect(screen.queryByRole('combobox')).toBeNull();
    cleanup();
    // A measurement writes the durations into the plan: under the show lock it is no offer.
    setup({ command: selectIndex, kind: 'measure', editMode: false });
    expect(screen.queryByTestId('measure-menu')).toBeNull();
  });

  it('deletes on a second click within 3 s; after that, or after an outside click, it arms again', () => {
    vi.useFakeTimers();
    const { toasts, onUpdateCue, stored } = setup();
    const deleteEntry = () => screen.getByTestId('menu-delete');

    fireEvent.click(deleteEntry());
    expect(deleteEntry().textContent).toBe('⚠️ Click Again!');
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(deleteEntry().textContent).toBe('🗑️ Delete');

    fireEvent.click(deleteEntry());
    fireEvent.mouseDown(screen.getByTestId('outside'));
    expect(menu()).toBeNull();
    fireEvent.click(screen.getByTestId('outside'));
    expect(deleteEntry().textContent).toBe('🗑️ Delete');
    expect(onUpdateCue).not.toHaveBeenCalled();

    fireEvent.click(deleteEntry());
    act(() => {
      vi.advanceTimersByTime(2900);
    });
    fireEvent.click(deleteEntry());
    expect(stored()?.vmixCommands?.map((c) => c.id)).toEqual(['cmd_list']);
    expect(stored()?.laenge).toBe('0:08');
    expect(menu()).toBeNull();
    expect(toasts()).toEqual([
      ['Click again to delete "✂️ Cut: Opener · Studio"', 'warning'],
      ['Click again to delete "✂️ Cut: Opener · Studio"', 'warning'],
      ['Click again to delete "✂️ Cut: Opener · Studio"', 'warning'],
      ['Command "✂️ Cut: Opener · Studio" deleted!', 'success'],
    ]);
  });

  it('stores a typed duration, 5 s for an unreadable one, and recomputes the length', () => {
    const { stored, toasts } = setup();
    fireEvent.click(screen.getByTestId('menu-duration'));
    const field = within(screen.getByTestId('duration-dialog')).getByRole<HTMLInputElement>(
      'textbox',
    );
    expect(field.value).toBe('1:30');
    fireEvent.change(field, { target: { value: 'abc' } });
    fireEvent.keyDown(field, { key: 'Enter' });

    const saved = stored()?.vmixCommands?.find((c) => c.id === 'cmd_cut');
    expect(saved?.savedDurationMs).toBe(5000);
    expect(stored()?.laenge).toBe('0:13');
    expect(toasts()).toEqual([['Change Duration: 0:05', 'success']]);
    expect(screen.queryByTestId('duration-dialog')).toBeNull();
  });

  it('closes the duration dialog on Escape without a change', () => {
    const { onUpdateCue } = setup();
    fireEvent.click(screen.getByTestId('menu-duration'));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByTestId('duration-dialog')).toBeNull();
    expect(onUpdateCue).not.toHaveBeenCalled();
  });

  it('offers the inputs of both instances by kind and takes an ads input', () => {
    const { stored, toasts } = setup();
    const select = screen.getByTestId<HTMLSelectElement>('menu-change-input');
    expect([...select.querySelectorAll('optgroup')].map((g) => g.label)).toEqual([
      '🎬 Videos (2)',
      '📢 Ads: 🎬 Videos (1)',
    ]);
    expect(select.value).toBe('main:key-opener');
    expect([...select.options].map((o) => o.text)).toContain('A3: Ad (Video) - Paused');

    fireEvent.change(select, { target: { value: 'ads:key-ad' } });
    expect(stored()?.vmixCommands?.[0]).toMatchObject({
      vmixInput: 'key-ad',
      inputKey: 'key-ad',
      name: '✂️ Cut: Ad',
      savedDurationMs: 0,
    });
    expect(stored()?.laenge).toBe('0:13');
    expect(toasts()).toEqual([['Input changed to: 3 - Ad', 'success']]);
  });

  it('changes the function and keeps the length rule', () => {
    const { stored, toasts } = setup();
    fireEvent.change(screen.getByTestId('menu-change-command'), {
      target: { value: 'PreviewInput' },
    });
    expect(stored()?.vmixCommands?.[0]).toMatchObject({
      vmixCommand: 'PreviewInput',
      name: '👁️ Preview: Opener',
      apiCall: 'Function=PreviewInput&Input=key-opener',
    });
    // A preview plays for no length: only the list selection counts.
    expect(stored()?.laenge).toBe('0:08');
    expect(toasts()).toEqual([['Command changed to: PreviewInput', 'success']]);
  });

  it('offers the transition and the list items of a SelectIndex', () => {
    const { stored, toasts } = setup({ command: selectIndex });
    const transition = screen.getByTestId<HTMLSelectElement>('menu-transition');
    expect(transition.value).toBe('Fade');
    expect(transition.options[0]!.text).toBe('– no transition, SelectIndex only –');
    fireEvent.change(transition, { target: { value: '' } });
    expect(stored()?.vmixCommands?.[1]?.params).toEqual({ Value: '1' });
    expect(toasts()).toEqual([['No transition', 'success']]);

    fireEvent.click(screen.getByTestId('outside'));
    const items = screen.getByTestId<HTMLSelectElement>('menu-list-item');
    expect([...items.options].map((o) => o.text)).toEqual([
      '1: Intro (0:10)',
      '2: Middle (0:20)',
      '3: Outro (0:00)',
    ]);
    fireEvent.change(items, { target: { value: '2' } });
    expect(stored()?.vmixCommands?.[1]).toMatchObject({
      name: '🎞️ Middle · Clips',
      savedDurationMs: 20000,
      params: { Value: '2' },
    });
    expect(stored()?.laenge).toBe('1:50');
  });

  it('duplicates the command at the end of the cue', () => {
    const { stored, toasts } = setup();
    fireEvent.click(screen.getByTestId('menu-duplicate'));
    const commands = stored()?.vmixCommands ?? [];
    expect(commands.map((c) => c.name)).toEqual([
      '✂️ Cut: Opener · Studio',
      '🎞️ Intro · Clips',
      '✂️ Cut: Opener · Studio (Copy)',
    ]);
    expect(commands[2]!.id).toMatch(/^cmd_\d+$/);
    expect(stored()?.laenge).toBe('3:08');
    expect(toasts()).toEqual([['Command "✂️ Cut: Opener · Studio" duplicated!', 'success']]);
  });
});

describe('measuring a list from the menu', () => {
  it('shows the progress; Escape cancels the scan and nothing is stored', async () => {
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    const { service, measure } = fakeService(async (options) => {
      options.onProgress?.(1, 3, 1, 10000);
      await released;
      const cancelled = options.shouldAbort?.() ?? false;
      return { success: !cancelled, cancelled, durations: { 1: 10000 }, totalMs: 10000 };
    });
    const { toasts, onUpdateCue, onSaveListDurations } = setup({
      command: selectIndex,
      env: { mainService: service },
    });

    fireEvent.click(screen.getByTestId('menu-measure-whole'));
    const progress = await screen.findByTestId('scan-progress');
    expect(progress.textContent).toContain('🔍 Measuring video-list durations…');
    expect(screen.getByTestId('scan-count').textContent).toBe('1 / 3');
    expect(screen.getByTestId('scan-cancel').textContent).toBe('Cancel (ESC)');
    expect(measure.mock.calls[0]![0]).toMatchObject({
      inputKey: 'key-list',
      indices: [1, 2, 3],
      stepDelayMs: 220,
      serverOnly: false,
    });

    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.getByTestId('scan-cancel').textContent).toBe('Cancelling…');
    await act(async () => {
      release();
      await released;
    });
    expect(screen.queryByTestId('scan-progress')).toBeNull();
    expect(toasts()).toEqual([['Scan cancelled', 'info']]);
    expect(onUpdateCue).not.toHaveBeenCalled();
    expect(onSaveListDurations).not.toHaveBeenCalled();
  });

  it('saves the item durations and the total into the command', async () => {
    const durations = { 1: 10000, 2: 20000, 3: 30000 };
    const { service } = fakeService(() =>
      Promise.resolve({ success: true, cancelled: false, durations, totalMs: 60000 }),
    );
    const { toasts, stored, onSaveListDurations } = setup({
      command: selectIndex,
      env: { mainService: service },
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId('menu-measure-to-end'));
      await Promise.resolve();
    });
    expect(onSaveListDurations.mock.calls).toEqual([['key-list', durations]]);
    expect(stored()?.vmixCommands?.[1]?.savedDurationMs).toBe(60000);
    expect(stored()?.laenge).toBe('2:30');
    expect(toasts()).toEqual([['Duration measured: 1:00 (3 Items)', 'success']]);
    expect(menu()).toBeNull();
  });

  it.each([
    {
      what: 'while playing asks the thumbnail server only, and says when vMix is needed',
      env: { playing: true },
      report: { success: false, needsVmix: true, durations: {}, totalMs: 0 },
      serverOnly: true,
      toast: ['Timeline is playing – scan blocked (would change vMix output)', 'warning'],
    },
    {
      what: 'reports a failure',
      env: {},
      report: { success: false, error: 'vMix-Timeout (3000ms)', durations: {}, totalMs: 0 },
      serverOnly: false,
      toast: ['Scan-Fehler: vMix-Timeout (3000ms)', 'error'],
    },
    {
      what: 'reports a failure without a text',
      env: {},
      report: { success: false, durations: {}, totalMs: 0 },
      serverOnly: false,
      toast: ['Scan-Fehler: unbekannt', 'error'],
    },
  ])('$what', async ({ env, report, serverOnly, toast }) => {
    const { service, measure } = fakeService(() => Promise.resolve(report));
    const { toasts, onUpdateCue } = setup({
      command: selectIndex,
      env: { ...env, mainService: service },
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId('menu-measure-item'));
      await Promise.resolve();
    });
    expect(measure.mock.calls[0]![0]).toMatchObject({ indices: [1], serverOnly });
    expect(toasts()).toEqual([toast]);
    expect(onUpdateCue).not.toHaveBeenCalled();
  });

  it.each([
    {
      what: 'without the main client',
      env: {},
      entry: 'menu-measure-item',
      toast: ['vMix-Verbindung fehlt', 'error'],
      saved: undefined,
    },
    {
      what: 'in mock mode from the mock items',
      env: { mainMock: true },
      entry: 'menu-measure-item',
      toast: ['Duration measured: 0:10 (1 Item, aus Mock)', 'success'],
      saved: 10000,
    },
    {
      what: 'in mock mode with a duration missing',
      env: { mainMock: true },
      entry: 'menu-measure-whole',
      toast: ['Mock mode: durations missing in mock file. Re-save in live mode.', 'warning'],
      saved: undefined,
    },
    {
      what: 'without known items',
      env: { mainInputs: [], mainMock: true },
      entry: 'menu-measure-whole',
      toast: ['No items known – check vMix connection', 'warning'],
      saved: undefined,
    },
  ])('measures nothing through vMix $what', async ({ env, entry, toast, saved }) => {
    const { toasts, stored } = setup({ command: selectIndex, env });
    await act(async () => {
      fireEvent.click(screen.getByTestId(entry));
      await Promise.resolve();
    });
    expect(toasts()).toEqual([toast]);
    expect(stored()?.vmixCommands?.[1]?.savedDurationMs).toBe(saved);
    expect(menu()).toBeNull();
  });
});
