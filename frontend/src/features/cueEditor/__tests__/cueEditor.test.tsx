import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import type { ExecResult, Executor } from '../../../exec/executor';
import { I18nProvider } from '../../../i18n/I18n';
import type { CueItem, VmixCommand } from '../../../model/plan';
import { asPageBridge } from '../../../testing/pageBridge';
import { NO_PICTURES, testCommand, testCue, testInput } from '../../../testing/records';
import type { Services } from '../../../ui/services';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import { CommandBuilder } from '../../builder/CommandBuilder';
import type { CommandBuilderProps } from '../../builder/types';
import { fallbackConfig } from '../../../plan/effectiveConfig';
import { useShortcuts } from '../../main/useShortcuts';
import { ShowLockProvider } from '../../../plan/useShowLock';
import { showLockFor } from '../../../testing/showLock';
import { CueEditor } from '../CueEditor';

const clip = testInput({ key: 'clip', number: 3, title: 'Clip.mp4', duration: 30_000 });
const camera = testInput({ key: 'cam', number: 1, title: 'Camera 1', type: 'Capture' });
const config = { ...fallbackConfig('EN'), default_image_duration: 7 };

let made = 0;
const command = testCommand;
const cutOf = (id: string, input = clip) =>
  command(id, {
    vmixInput: input.key,
    inputKey: input.key,
    inputTitle: input.title,
    apiCall: `Function=Cut&Input=${input.key}`,
  });

/** A builder that makes a Cut on the clip, nothing, or a group of seven. */
function FakeBuilder({ onCommandCreate }: CommandBuilderProps) {
  return (
    <div data-testid="fake-builder">
      <button type="button" onClick={() => onCommandCreate(cutOf(`made_${++made}`))}>
        make cut
      </button>
      <button type="button" onClick={() => onCommandCreate([])}>
        make nothing
      </button>
      <button
        type="button"
        onClick={() =>
          onCommandCreate(
            ['Restart', 'PreviewInput', 'Cut', 'NextItem', 'PreviousItem', 'Play', 'Pause'].map(
              (fn, i) => command(`multi_${i}`, { vmixCommand: fn, isMultiTransport: true }),
            ),
          )
        }
      >
        make transport
      </button>
    </div>
  );
}

interface Setup {
  cue?: CueItem;
  dark?: boolean;
  columnName?: string;
  /** The stand-in builder (default), the product's own ('real'), or none. */
  builder?: boolean | 'real';
  onSave?: (cue: CueItem) => Promise<void>;
  execute?: Executor['execute'];
  /** The show lock is on. */
  locked?: boolean;
}

function setup({
  cue = testCue(),
  dark = false,
  columnName = '',
  builder = true,
  onSave,
  execute: run,
  locked = false,
}: Setup = {}) {
  const lock = showLockFor(locked);
  const notify = vi.fn<Services['notify']>();
  const call = vi.fn((..._args: unknown[]) => Promise.resolve(null));
  const execute = vi.fn<Executor['execute']>(
    run ?? (() => Promise.resolve<ExecResult>({ success: true, method: 'service' })),
  );
  const save = vi.fn<(cue: CueItem) => Promise<void>>(onSave ?? (() => Promise.resolve()));
  const onDelete = vi.fn<(id: string) => void>();
  const services: Services = {
    bridge: asPageBridge({ kind: 'browser', call, on: vi.fn(), once: vi.fn(), emit: vi.fn() }),
    notify,
  };
  const execution = { executor: { execute } as unknown as Executor, tally: new TallyStore() };
  const ui = (shown: CueItem) => (
    <I18nProvider language="EN">
      <ServicesProvider value={services}>
        <ShowLockProvider value={lock}>
          <ExecutionProvider value={execution}>
            <CueEditor
              cue={shown}
              mainInputs={[camera, clip]}
              adsInputs={[]}
              config={{ ...config, live_grafik_column_name: columnName }}
              dark={dark}
              mock={{ main: false, ads: false }}
              onSave={save}
              onDelete={onDelete}
              onClose={vi.fn()}
              builder={builder === 'real' ? CommandBuilder : builder ? FakeBuilder : undefined}
            />
          </ExecutionProvider>
        </ShowLockProvider>
      </ServicesProvider>
    </I18nProvider>
  );
  const view = render(ui(cue));
  const toasts = () => notify.mock.calls.map(([text, level]) => `${level}: ${text}`);
  const update = (next: CueItem) => view.rerender(ui(next));
  return { ...view, update, notify, toasts, call, execute, save, onDelete, lock };
}

afterEach(() => {
  vi.useRealTimers();
});

const facts = () => screen.getByTestId('ce-facts').textContent ?? '';
const entries = () =>
  screen.queryAllByTestId('ce-command').map((el) => el.getAttribute('data-command-id'));
const entry = (id: string) =>
  screen
    .getAllByTestId('ce-command')
    .find((el) => el.getAttribute('data-command-id') === id) as HTMLElement;

describe('the length field', () => {
  const lengthError = 'Invalid length: m:ss, h:mm:ss or minutes (230 = 3:50:00), at most 23:59:59';

  it.each([
    ['230', '3:50:00'],
    ['5', '5:00'],
    ['1:30:00', '1:30:00'],
    ["60'00", '1:00:00'],
  ])('"%s" is written as %s on blur and saved so', async (typed, written) => {
    const user = userEvent.setup();
    const view = setup();
    await user.click(screen.getByTestId('ce-tab-basic'));
    const field = screen.getByTestId('ce-duration');
    await user.clear(field);
    await user.type(field, typed);
    expect(field).toHaveProperty('value', typed);
    await user.tab();
    expect(field).toHaveProperty('value', written);
    expect(screen.getByTitle('Valid').textContent).toBe('✓');

    await user.click(screen.getByTestId('ce-save'));
    expect(view.save).toHaveBeenCalledWith(
      expect.objectContaining({ laenge: written, manualDuration: true }),
    );
  });

  it.each(['61:75', '1:60', '99:99:99', '1e9', '0:-3', '2147483648'])(
    '"%s" is refused with the rule\'s message, on blur and on Save',
    async (typed) => {
      const user = userEvent.setup();
      const view = setup();
      await user.click(screen.getByTestId('ce-tab-basic'));
      const field = screen.getByTestId('ce-duration');
      await user.clear(field);
      await user.type(field, typed);
      expect(screen.queryByRole('alert')).toBeNull();
      await user.tab();
      expect(field).toHaveProperty('value', typed);
      expect(screen.getByRole('alert').textContent).toBe(lengthError);

      await user.click(screen.getByTestId('ce-save'));
      expect(view.save).not.toHaveBeenCalled();
      expect(view.toasts()).toContain(`error: ${lengthError}`);
      expect(screen.getByTestId('ce-unsaved')).toBeTruthy();
    },
  );

  it('leaves a stored length as it is when the field is only visited', async () => {
    const user = userEvent.setup();
    const view = setup({ cue: testCue({ laenge: '05:00' }) });
    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.click(screen.getByTestId('ce-duration'));
    await user.tab();
    expect(screen.getByTestId('ce-duration')).toHaveProperty('value', '05:00');
    expect(screen.queryByTestId('ce-unsaved')).toBeNull();
    expect(view.save).not.toHaveBeenCalled();
  });

  it('keeps a typed length when a command is added, and follows the commands after 🧮', async () => {
    const user = userEvent.setup();
    const view = setup({ cue: testCue({ laenge: '05:00' }) });
    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.clear(screen.getByTestId('ce-duration'));
    await user.type(screen.getByTestId('ce-duration'), '12:00');

    await user.click(screen.getByTestId('ce-tab-commands'));
    await user.click(screen.getByTestId('ce-add-first-command'));
    await user.click(screen.getByText('make cut'));
    expect(screen.queryByTestId('fake-builder')).toBeNull();
    expect(facts()).toContain('Duration: 12:00');

    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.click(screen.getByTestId('ce-calc'));
    expect(screen.getByTestId('ce-duration')).toHaveProperty('value', '0:30');
    expect(view.toasts()).toContain('success: 🧮 Duration calculated: 0:30 (1 entries)');

    await user.click(screen.getByTestId('ce-tab-commands'));
    await user.click(screen.getByTestId('ce-add-command'));
    await user.click(screen.getByText('make cut'));
    expect(facts()).toContain('Duration: 1:00');
  });

  it.each<[string, VmixCommand[], string]>([
    ['no commands', [], 'warning: No vMix commands available'],
    [
      'nothing that plays',
      [command('lb', { vmixCommand: 'LineBreak' }), command('a', { vmixCommand: 'AudioOn' })],
      'warning: No playable entries found',
    ],
    [
      'an input without a duration (7 s stills)',
      [
        command('c', { vmixInput: 'cam', inputKey: 'cam' }),
        command('l', { vmixCommand: 'TextLabel' }),
      ],
      'success: 🧮 Duration calculated: 0:07 (1 entries)',
    ],
  ])('🧮 with %s', async (_what, commands, toast) => {
    const user = userEvent.setup();
    const view = setup({ cue: testCue({ vmixCommands: commands }) });
    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.click(screen.getByTestId('ce-calc'));
    expect(view.toasts()).toEqual([toast]);
  });
});

describe('the Basic Data tab', () => {
  it('stores the theme’s colour names, overlays on free channels, and names its column', async () => {
    const user = userEvent.setup();
    const view = setup({
      cue: testCue({ live_grafik_color: 'Blue', cueOverlays: [{ channel: 1, inputKey: 'cam' }] }),
      dark: true,
      columnName: 'Headline',
    });
    await user.click(screen.getByTestId('ce-tab-basic'));
    expect(
      screen.getByLabelText('Headline (Column name can be customized in settings)'),
    ).toHaveProperty('value', 'Opener');
    const swatches = screen.getAllByTestId('ce-swatch');
    const pressed = () =>
      swatches
        .filter((b) => b.getAttribute('aria-pressed') === 'true')
        .map((b) => b.dataset.colour);
    expect(swatches.map((b) => b.dataset.colour)).not.toContain('Standard');
    expect(pressed()).toEqual(['Blau']);
    await user.click(swatches.at(-1)!);
    expect(pressed()).toEqual(['Weiß']);

    expect(screen.getByTestId('ce-overlay').textContent).toContain('Camera 1');
    await user.click(screen.getByTestId('ce-overlay-add'));
    await user.click(screen.getByTestId('ce-overlay-add'));
    const channels = () =>
      screen.getAllByTestId('ce-overlay-channel').map((el) => (el as HTMLSelectElement).value);
    expect(channels()).toEqual(['1', '2', '3']);
    // Another channel drops the input the entry had; × removes an entry.
    await user.selectOptions(screen.getAllByTestId('ce-overlay-channel')[0]!, '5');
    await user.click(screen.getAllByTestId('ce-overlay-remove')[1]!);

    await user.click(screen.getByTestId('ce-save'));
    expect(view.save).toHaveBeenCalledWith(
      expect.objectContaining({
        live_grafik_color: 'Weiß',
        cueOverlays: [
          { channel: 5, inputKey: '' },
          { channel: 3, inputKey: '' },
        ],
      }),
    );
    await user.click(screen.getAllByTestId('ce-swatch')[0]!);
    await user.click(screen.getByTestId('ce-save'));
    expect(view.save).toHaveBeenLastCalledWith(expect.objectContaining({ live_grafik_color: '' }));
  });
});

describe('saving, loading and deleting', () => {
  it('keeps everything typed when the save fails, and clears the mark once it works', async () => {
    const user = userEvent.setup();
    let fail = true;
    const view = setup({
      onSave: () => (fail ? Promise.reject(new Error('disk full')) : Promise.resolve()),
    });
    await user.click(screen.getByTestId('ce-tab-basic'));
    const text = screen.getByTestId('ce-live-grafik');
    await user.clear(text);
    await user.type(text, 'Breaking news');
    await user.type(screen.getByTestId('ce-sendeort'), 'Berlin');

    await user.click(screen.getByTestId('ce-save'));
    expect(view.save).toHaveBeenLastCalledWith(
      expect.objectContaining({ live_grafik: 'Breaking news', sendeort: 'Berlin' }),
    );
    expect(screen.getByTestId('ce-unsaved').textContent).toBe('⚠️ Unsaved changes!');
    expect(screen.getByTestId('ce-live-grafik')).toHaveProperty('value', 'Breaking news');
    expect(screen.getByTestId('ce-save').textContent).toBe('💾 Save *');

    fail = false;
    await user.click(screen.getByTestId('ce-save'));
    expect(screen.queryByTestId('ce-unsaved')).toBeNull();
    expect(screen.getByTestId('ce-save').textContent).toBe('💾 Save');
  });

  it('refuses to save a cue without a name', async () => {
    const user = userEvent.setup();
    const view = setup();
    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.clear(screen.getByTestId('ce-live-grafik'));
    await user.type(screen.getByTestId('ce-live-grafik'), '   ');
    await user.click(screen.getByTestId('ce-save'));
    expect(view.save).not.toHaveBeenCalled();
    expect(view.toasts()).toEqual(['error: Please enter a name for the cue']);
  });

  it('takes outside updates of the same cue only while nothing is unsaved', async () => {
    const user = userEvent.setup();
    const view = setup({ cue: testCue({ id: 'c1', live_grafik: 'Opener' }) });
    await user.click(screen.getByTestId('ce-tab-basic'));
    view.update(testCue({ id: 'c1', live_grafik: 'Renamed', sendeort: 'Studio B' }));
    expect(screen.getByTestId('ce-sendeort')).toHaveProperty('value', 'Studio B');

    await user.type(screen.getByTestId('ce-live-grafik'), ' live');
    view.update(testCue({ id: 'c1', live_grafik: 'From the timeline' }));
    expect(screen.getByTestId('ce-live-grafik')).toHaveProperty('value', 'Renamed live');
    expect(screen.getByTestId('ce-sendeort')).toHaveProperty('value', 'Studio B');

    // Another cue: the unsaved changes are gone.
    view.update(testCue({ id: 'c2', pos: 2, live_grafik: 'Weather' }));
    expect(screen.getByTestId('ce-live-grafik')).toHaveProperty('value', 'Weather');
    expect(screen.queryByTestId('ce-unsaved')).toBeNull();
    expect(facts()).toContain('ID: c2');
  });

  it('deletes the cue on a second click within 5 s', () => {
    vi.useFakeTimers();
    const view = setup({ cue: testCue({ id: 'c7', live_grafik: 'Finale' }) });
    const button = screen.getByTestId('ce-delete');
    fireEvent.click(button);
    expect(button.textContent).toBe('🗑️ Confirm?');
    expect(view.toasts()).toEqual(['warning: Click again to delete "Finale"']);
    act(() => {
      vi.advanceTimersByTime(5000);
    });
    expect(button.textContent).toBe('🗑️ Delete');
    fireEvent.click(button);
    expect(view.onDelete).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(4900);
    });
    fireEvent.click(button);
    expect(view.onDelete).toHaveBeenCalledWith('c7');
    expect(view.toasts().at(-1)).toBe('error: Delete cue "Finale"...');
  });
});

describe('the command list', () => {
  const three = () => [cutOf('a'), cutOf('b', camera), cutOf('c')];

  it('removes a command on a second 🗑️ within 4 s; another 🗑️ arms that one instead', () => {
    vi.useFakeTimers();
    const view = setup({ cue: testCue({ vmixCommands: three() }) });
    const remove = (id: string) => fireEvent.click(within(entry(id)).getByTestId('ce-remove'));

    remove('a');
    expect(within(entry('a')).getByTestId('ce-remove').textContent).toBe('💥');
    remove('b');
    expect(within(entry('a')).getByTestId('ce-remove').textContent).toBe('🗑️');
    remove('a');
    expect(entries()).toEqual(['a', 'b', 'c']);

    act(() => {
      vi.advanceTimersByTime(4000);
    });
    remove('a');
    expect(entries()).toEqual(['a', 'b', 'c']);
    act(() => {
      vi.advanceTimersByTime(3900);
    });
    remove('a');
    expect(entries()).toEqual(['b', 'c']);
    expect(view.toasts().at(-1)).toBe('success: Command "a" removed! Don\'t forget to save!');
    expect(screen.getByTestId('ce-unsaved')).toBeTruthy();
  });

  it('executes all in list order with 200 ms between, after a confirming second click', async () => {
    vi.useFakeTimers();
    const list = [
      cutOf('a'),
      command('lb', { vmixCommand: 'LineBreak' }),
      cutOf('b', camera),
      command('label', { vmixCommand: 'TextLabel' }),
      cutOf('c'),
    ];
    const view = setup({
      cue: testCue({ vmixCommands: list }),
      execute: (c) =>
        c.id === 'b'
          ? Promise.reject(new Error('vMix busy'))
          : Promise.resolve<ExecResult>({ success: true, method: 'service' }),
    });
    const button = screen.getByTestId('ce-execute-all');
    expect(button.textContent).toBe('⚡ Execute All (3)');
    fireEvent.click(button);
    expect(button.textContent).toBe('⚠️ Click Again!');
    expect(view.execute).not.toHaveBeenCalled();

    await act(async () => {
      fireEvent.click(button);
      await Promise.resolve();
    });
    const sent = () => view.execute.mock.calls.map(([c]) => c.id);
    expect(sent()).toEqual(['a']);
    await act(() => vi.advanceTimersByTimeAsync(199));
    expect(sent()).toEqual(['a']);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(sent()).toEqual(['a', 'b']);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(sent()).toEqual(['a', 'b', 'c']);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(view.toasts().at(-1)).toBe('warning: ⚠️ 2 Command executed, 1 Command failed');
    expect(view.execute.mock.calls[0]![1]).toEqual({ placement: 'right' });
  });

  it('moves a dragged command to the place of the entry it is dropped on', () => {
    setup({ cue: testCue({ vmixCommands: three() }) });
    const drag = (from: string, to: string) => {
      const data = { setData: vi.fn(), getData: vi.fn(() => ''), types: [] as string[] };
      fireEvent.dragStart(entry(from), { dataTransfer: data });
      fireEvent.dragOver(entry(to), { dataTransfer: data });
      fireEvent.drop(entry(to), { dataTransfer: data });
    };
    drag('a', 'c');
    expect(entries()).toEqual(['b', 'c', 'a']);
    drag('a', 'b');
    expect(entries()).toEqual(['a', 'b', 'c']);
    expect(screen.getByTestId('ce-unsaved')).toBeTruthy();
  });

  it.each<[string, VmixCommand, Executor['execute'] | undefined, string[], string[]]>([
    ['a sent command', cutOf('a'), undefined, ['success: Command "a" executed!'], []],
    [
      'a command in mock mode',
      cutOf('a'),
      () => Promise.resolve<ExecResult>({ success: true, method: 'mock' }),
      [],
      [],
    ],
    [
      // The executor sends nothing for a caption and says so with the method "layout".
      'a text label',
      command('a', { vmixCommand: 'TextLabel' }),
      () => Promise.resolve<ExecResult>({ success: true, method: 'layout' }),
      ['info: "a" is a text label: nothing was sent to vMix'],
      [],
    ],
    [
      'a failed command',
      cutOf('a'),
      () => Promise.reject(new Error('Input not found: 99')),
      ['error: Command failed: Input not found: 99'],
      ['ERROR: vMix command execution failed - Input not found: 99'],
    ],
  ])('▶️ on %s', async (_what, one, run, toasts, logged) => {
    const view = setup({ cue: testCue({ vmixCommands: [one] }), execute: run });
    await act(async () => {
      fireEvent.click(within(entry('a')).getByTestId('ce-execute'));
      await Promise.resolve();
    });
    expect(view.execute).toHaveBeenCalledWith(one, { placement: 'right' });
    expect(view.toasts()).toEqual(toasts);
    expect(
      view.call.mock.calls.filter(([name]) => name === 'LogMessage').map(([, l]) => l),
    ).toEqual(logged);
  });

  it('shows thumbnails, blank frames, icons and line breaks as entries', () => {
    setup({
      cue: testCue({
        vmixCommands: [
          { ...cutOf('pic'), thumbnail: 'data:image/png;base64,AAAA' },
          cutOf('noPic', camera),
          command('lb', { name: 'Block 2', vmixCommand: 'LineBreak' }),
        ],
      }),
    });
    expect(entry('pic').querySelector('img')?.getAttribute('src')).toBe(
      'data:image/png;base64,AAAA',
    );
    expect(within(entry('noPic')).getByTestId('ce-thumb-blank')).toBeTruthy();
    expect(entry('noPic').textContent).toContain('Input: Camera 1');
    expect(entry('lb').textContent).toContain('📍 Block 2');
    expect(within(entry('lb')).queryByTestId('ce-execute')).toBeNull();
  });

  it("shows a blank frame for a plan's thumbnail that is no picture, never an <img>", () => {
    const bad = NO_PICTURES.map((thumbnail, i) => ({ ...cutOf(`bad${i}`), thumbnail }));
    setup({ cue: testCue({ vmixCommands: bad }) });
    for (const { id } of bad) {
      expect(within(entry(id)).getByTestId('ce-thumb-blank')).toBeTruthy();
    }
    expect(document.querySelectorAll('img')).toHaveLength(0);
  });
});

describe('the right-click menu', () => {
  const open = (id: string) => fireEvent.contextMenu(entry(id), { clientX: 30, clientY: 40 });

  // The camera counts as a 7 s still: 7 + 7 + 30 s, then 30 + 7 + 30 s on the clip. A length
  // set by hand (as the plan stores it, reopened) stays through every edit.
  it.each([
    ['follows its commands', false, ['0:44', '1:07', '0:37']],
    ['keeps a length set by hand', true, ['05:00', '05:00', '05:00']],
  ])('duplicates, re-targets and deletes; a cue %s', (_what, manualDuration, lengths) => {
    const view = setup({
      cue: testCue({
        laenge: '05:00',
        manualDuration,
        vmixCommands: [cutOf('a', camera), cutOf('b')],
      }),
    });
    open('a');
    fireEvent.click(screen.getByTestId('menu-duplicate'));
    expect(screen.queryByTestId('ce-command-menu')).toBeNull();
    expect(entries()).toEqual(['a', expect.stringMatching(/^cmd_\d+_dup$/), 'b']);
    expect(screen.getAllByTestId('ce-command')[1]!.textContent).toContain('a (Copy)');
    expect(view.toasts()).toContain('success: 📋 Command duplicated: a');
    expect(facts()).toContain(`Duration: ${lengths[0]}`);

    open('a');
    fireEvent.change(screen.getByTestId('menu-change-input'), { target: { value: 'main:clip' } });
    expect(entry('a').textContent).toContain('✂️ Cut: Clip.mp4');
    expect(facts()).toContain(`Duration: ${lengths[1]}`);
    expect(view.toasts()).toContain('success: Change Input: Clip.mp4');

    open('b');
    fireEvent.click(screen.getByTestId('menu-delete'));
    expect(within(entry('b')).getByTestId('ce-remove').textContent).toBe('💥');
    fireEvent.click(within(entry('b')).getByTestId('ce-remove'));
    expect(entries()).not.toContain('b');
    expect(facts()).toContain(`Duration: ${lengths[2]}`);
  });

  it('changes the function and the duration of a command', () => {
    setup({ cue: testCue({ vmixCommands: [cutOf('a')] }) });
    open('a');
    const select = screen.getByTestId('menu-change-command');
    expect(within(select).queryByText(/HTTP|Playlist|Select Video List/)).toBeNull();
    fireEvent.change(select, { target: { value: 'Fade' } });
    expect(entry('a').textContent).toContain('🌅 Fade: Clip.mp4');

    open('a');
    fireEvent.click(screen.getByTestId('menu-duration'));
    const field = screen.getByTestId('duration-input');
    expect(field).toHaveProperty('value', '0:30');
    fireEvent.change(field, { target: { value: '1:15' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(facts()).toContain('Duration: 1:15');
  });
});

describe('the command builder', () => {
  it('is offered only when there is one, refuses an empty list and appends a group of seven', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const user = userEvent.setup();
    const without = setup({ builder: false });
    expect(screen.getByTestId('ce-add-first-command')).toHaveProperty('disabled', true);
    expect(screen.getByTestId('ce-add-command')).toHaveProperty('disabled', true);
    without.unmount();

    setup({ cue: testCue({ zeit: '20:15:00' }) });
    await user.click(screen.getByTestId('ce-add-first-command'));
    await user.click(screen.getByText('make nothing'));
    expect(alert).toHaveBeenCalledWith('❌ No commands defined');
    expect(screen.getByTestId('fake-builder')).toBeTruthy();

    await user.click(screen.getByText('make transport'));
    expect(screen.queryByTestId('fake-builder')).toBeNull();
    expect(entries()).toEqual([0, 1, 2, 3, 4, 5, 6].map((i) => `multi_${i}`));
    expect(screen.getByTestId('ce-tab-commands').textContent).toBe('🎛️ vMix Commands (7) *');
    alert.mockRestore();
  });
});

describe('the command builder over the editor', () => {
  it('is one box with its title and the cue’s time and command count', async () => {
    const user = userEvent.setup();
    setup({ builder: 'real', cue: testCue({ zeit: '20:15:00', vmixCommands: [cutOf('c1')] }) });
    await user.click(screen.getByTestId('ce-add-command'));
    const dialogs = screen.getAllByRole('dialog');
    expect(dialogs.map((d) => d.querySelector('.dialog-title')?.textContent)).toEqual([
      expect.stringMatching(/^✏️ /),
      '🎛️ vMix Command Builder',
    ]);
    const builder = screen.getByTestId('command-builder');
    expect(within(builder).getByTestId('builder-time').textContent).toBe(
      'Time "20:15:00" (1 Commands)',
    );
    await user.click(screen.getByTestId('command-builder-close'));
    expect(screen.queryByTestId('command-builder')).toBeNull();
    expect(screen.getByTestId('cue-editor')).toBeTruthy();
  });
});

describe('keys typed into the editor', () => {
  it('never reach the main view’s vMix shortcuts', async () => {
    const user = userEvent.setup();
    // Every function a key sends goes through the executor.
    const executeCommand = vi.fn(() => Promise.resolve());
    const execute = vi.fn(() => Promise.resolve<ExecResult>({ success: true, method: 'service' }));
    function Shortcuts() {
      useShortcuts({
        services: {
          bridge: asPageBridge({
            kind: 'browser',
            call: vi.fn(() => Promise.resolve(null)),
            on: vi.fn(),
            once: vi.fn(),
            emit: vi.fn(),
          }),
          notify: vi.fn(),
        },
        config,
        connected: true,
        executor: { execute, rawSend: executeCommand },
        plan: null,
        refresh: () => Promise.resolve(),
        files: {
          open: vi.fn(),
          append: vi.fn(),
          save: vi.fn(),
          saveAs: vi.fn(),
          close: vi.fn(),
        },
      });
      return null;
    }
    render(<Shortcuts />);
    setup({ cue: testCue({ vmixCommands: [cutOf('a')] }) });

    await user.click(screen.getByTestId('ce-tab-basic'));
    await user.click(screen.getByTestId('ce-live-grafik'));
    await user.keyboard('r1c ');
    await user.click(screen.getAllByTestId('ce-swatch')[2]!);
    await user.keyboard('rn');
    expect(executeCommand).not.toHaveBeenCalled();
    expect(execute).not.toHaveBeenCalled();
    expect(screen.getByTestId('ce-live-grafik')).toHaveProperty('value', 'Openerr1c ');
  });
});

describe('under the show lock', () => {
  const present = (ids: string[]) => ids.filter((id) => screen.queryAllByTestId(id).length > 0);
  const EDITS = ['ce-save', 'ce-delete', 'ce-add-command', 'ce-remove'];

  it.each([
    [false, EDITS, ['menu-execute', 'menu-duration', 'menu-duplicate', 'menu-delete'], true],
    [true, [], ['menu-execute'], false],
  ])(
    'locked %s: offers the edits %j, the menu %j, dragging %s; ▶️ fires either way',
    (locked, edits, menuEntries, draggable) => {
      const { execute } = setup({
        cue: testCue({ vmixCommands: [cutOf('a'), cutOf('b')] }),
        locked,
      });
      expect(present([...EDITS, 'ce-read-only'])).toEqual(locked ? ['ce-read-only'] : edits);
      expect(entry('a').draggable).toBe(draggable);

      fireEvent.contextMenu(entry('a'));
      const menu = screen.getByTestId('ce-command-menu');
      expect(
        within(menu)
          .getAllByRole('menuitem')
          .map((e) => e.dataset.testid),
      ).toEqual(menuEntries);
      expect(within(menu).queryAllByRole('combobox')).toHaveLength(locked ? 0 : 2);
      fireEvent.click(within(menu).getByTestId('menu-execute'));
      fireEvent.click(within(entry('b')).getByTestId('ce-execute'));
      expect(execute.mock.calls.map(([c]) => c.id)).toEqual(['a', 'b']);

      // A drag that reaches the list anyway moves nothing.
      const data = { setData: vi.fn(), getData: vi.fn(() => ''), types: [] as string[] };
      fireEvent.dragStart(entry('a'), { dataTransfer: data });
      fireEvent.dragOver(entry('b'), { dataTransfer: data });
      fireEvent.drop(entry('b'), { dataTransfer: data });
      expect(entries()).toEqual(locked ? ['a', 'b'] : ['b', 'a']);
    },
  );

  it('keeps edits made before the lock came on until they are saved, then turns read-only', async () => {
    const { lock, save } = setup({ cue: testCue({ live_grafik: 'Opener' }) });
    fireEvent.click(screen.getByTestId('ce-tab-basic'));
    fireEvent.change(screen.getByTestId('ce-live-grafik'), { target: { value: 'Opener, new' } });
    act(() => lock.setLocked(true));
    expect(screen.queryByTestId('ce-read-only')).toBeNull();
    fireEvent.click(screen.getByTestId('ce-save'));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save.mock.calls[0]?.[0].live_grafik).toBe('Opener, new');
    await waitFor(() => expect(screen.getByTestId('ce-read-only')).toBeTruthy());
    expect(screen.queryByTestId('ce-save')).toBeNull();
  });

  it('shows every basic field, and none of them, nor 🧮 or the overlay buttons, can be used', () => {
    setup({ cue: testCue({ cueOverlays: [{ channel: 1, inputKey: '' }] }), locked: true });
    fireEvent.click(screen.getByTestId('ce-tab-basic'));
    const controls = [
      ...screen.getByTestId('ce-basic').querySelectorAll('input, textarea, select, button'),
    ];
    expect(controls.length).toBeGreaterThan(8);
    expect(controls.filter((c) => !(c as HTMLInputElement).matches(':disabled'))).toEqual([]);
  });
});
