import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Executor } from '../../../exec/executor';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import { I18nProvider } from '../../../i18n/I18n';
import type { CueItem, VmixCommand } from '../../../model/plan';
import type { VmixInput } from '../../../model/vmix';
import { NO_PICTURES, testCue, testInput } from '../../../testing/records';
import { TallyStore } from '../../../vmix/tallyStore';
import { RowButtons, type RowEnv } from '../RowButtons';

const PICTURE = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';

const command = (id: string, fields: Partial<VmixCommand>): VmixCommand => ({
  id,
  name: id,
  vmixCommand: 'Cut',
  vmixInput: 'cam-key',
  inputKey: 'cam-key',
  description: '',
  category: '',
  apiCall: '',
  created: '',
  ...fields,
});

const camera = testInput({ key: 'cam-key', number: 1, type: 'Capture', title: 'Camera 1' });
const listed = testInput({ key: 'list-key', number: 2, type: 'VideoList', title: 'Clips' });

function setup(
  cue: CueItem,
  inputs: { main?: VmixInput[]; ads?: VmixInput[] } = {},
  editMode = false,
) {
  const fire = vi.fn<Executor['fire']>(() => Promise.resolve());
  const quickAction = vi.fn<Executor['quickAction']>(() => Promise.resolve());
  const openMenu = vi.fn<RowEnv['openMenu']>();
  const tally = new TallyStore();
  const env: RowEnv = {
    mainInputs: inputs.main ?? [camera, listed],
    adsInputs: inputs.ads ?? [],
    showThumbnails: true,
    thumbSize: 'medium',
    imageSeconds: 5,
    editMode,
    openMenu,
    updateCue: vi.fn(),
  };
  render(
    <I18nProvider language="EN">
      <ExecutionProvider value={{ executor: { fire, quickAction } as unknown as Executor, tally }}>
        <RowButtons cue={cue} env={env} />
      </ExecutionProvider>
    </I18nProvider>,
  );
  return { fire, quickAction, openMenu, tally };
}

const byCommand = (id: string) => document.querySelector<HTMLElement>(`[data-command-id="${id}"]`)!;
const quick = (title: string) => screen.getByTitle(title);
const measure = () => screen.getByTitle('List item durations');

/** One row holding every kind of firing control. */
const fullRow = testCue({
  id: 'c1',
  vmix_effect: 'CUT',
  vmix_input: '1',
  letVizCommands: [
    {
      id: 'led',
      name: '🌈 Wall',
      command: '',
      description: '',
      category: '',
      apiCall: '/api/presets/3/apply',
      created: '',
    },
  ],
  vmixCommands: [
    command('plain', {}),
    command('thumb', { thumbnail: PICTURE }),
    command('link', { isTextLink: true }),
  ],
  textLinks: [{ id: 'text-link', text: 'Guest', inputNumber: 1 }],
});

describe('a firing control of a row', () => {
  it.each([
    ['a command button', () => byCommand('plain')],
    ['a thumbnail', () => byCommand('thumb')],
    ['a text-to-link command', () => byCommand('link')],
    ['an LED-wall button', () => screen.getByTestId('ledwall-button')],
    ['the legacy button', () => byCommand('legacy_c1')],
    ['a text link', () => byCommand('text-link')],
    ['a quick action', () => quick('Restart')],
  ])(
    '%s keeps no focus after a click; Tab and Enter still fire it, once while held',
    async (_what, find) => {
      const user = userEvent.setup();
      const { fire, quickAction } = setup(fullRow);
      const sends = () => fire.mock.calls.length + quickAction.mock.calls.length;
      const control = find();

      await user.click(control);
      expect(document.activeElement).not.toBe(control);
      // The next Enter or Space is the operator's next key, not this button's second press.
      await user.keyboard('{Enter}');
      expect(sends()).toBe(1);

      act(() => control.focus());
      await user.keyboard('{Enter>3/}');
      expect(sends()).toBe(2);
    },
  );
});

describe('a button whose input vMix does not have', () => {
  it.each([
    ['a plain button', {}],
    ['a thumbnail', { thumbnail: PICTURE }],
    ['a transport group member', { isMultiTransport: true, vmixCommand: 'Play' }],
  ])('%s shows ⚠️, is dimmed, says "not in vMix" and still fires', async (_kind, fields) => {
    const gone = command('gone', { ...fields, vmixInput: 'gone-key', inputKey: 'gone-key' });
    const { fire } = setup(testCue({ id: 'c1', vmixCommands: [gone, command('here', fields)] }));
    const missing = byCommand('gone');
    expect(missing.textContent).toContain('⚠️');
    expect(missing.className).toContain('input-missing');
    expect(missing.title.split('\n')[0]).toBe('⚠️ not in vMix');
    const present = byCommand('here');
    expect(present.textContent).not.toContain('⚠️');
    expect(present.className).not.toContain('input-missing');
    await userEvent.click(missing);
    expect(fire).toHaveBeenCalledWith(gone);
  });
});

describe('the quick actions of a thumbnail', () => {
  const thumbRow = (fields: Partial<VmixCommand>) =>
    testCue({ vmixCommands: [command('thumb', { thumbnail: PICTURE, ...fields })] });

  it.each(['{Enter}', ' '])('%j on a quick action fires that action alone', async (key) => {
    const user = userEvent.setup();
    const { fire, quickAction } = setup(thumbRow({}));
    act(() => quick('Restart').focus());
    await user.keyboard(key);
    expect(quickAction.mock.calls).toEqual([['Restart', expect.objectContaining({ id: 'thumb' })]]);
    expect(fire).not.toHaveBeenCalled();
  });

  it('⏱ opens the list-duration menu below itself, on a click or on Enter, and fires nothing', async () => {
    const user = userEvent.setup();
    const { fire, openMenu } = setup(
      thumbRow({ vmixCommand: 'SelectIndex', vmixInput: 'list-key', inputKey: 'list-key' }),
      {},
      true,
    );
    await user.click(measure());
    act(() => measure().focus());
    await user.keyboard('{Enter}');
    expect(openMenu.mock.calls.map((call) => call[4])).toEqual(['measure', 'measure']);
    expect(fire).not.toHaveBeenCalled();
  });

  const titles = () =>
    [...document.querySelectorAll('.tl-thumb-actions button')].map((b) => b.textContent);
  it.each<[string, Partial<VmixCommand>, string[]]>([
    ['a camera', {}, ['🔄', '⏯️']],
    [
      'a live video list',
      { inputKey: 'list-key', vmixInput: 'list-key' },
      ['⏮️', '⏭️', '🔄', '⏯️'],
    ],
    [
      // vMix is not reachable: the command's own snapshot still knows the input is a list.
      'a video list known only from its snapshot',
      { inputKey: 'gone', vmixInput: 'gone', vmixInputData: { key: 'gone', type: 'VideoList' } },
      ['⏮️', '⏭️', '🔄', '⏯️'],
    ],
    [
      'a list function on an unknown input',
      { vmixCommand: 'NextItemVideoList', inputKey: 'gone' },
      ['⏮️', '⏭️', '🔄', '⏯️'],
    ],
  ])('%s offers %j', (_what, fields, expected) => {
    setup(thumbRow(fields));
    expect(titles()).toEqual(expected);
  });
});

describe("a thumbnail's picture", () => {
  it('shows only pictures; a command whose thumbnail is any other text is drawn as one without', () => {
    const own = NO_PICTURES.map((thumbnail, i) => command(`bad${i}`, { thumbnail }));
    // An input's own picture stands in for the command's when that is no picture.
    const pictured = { ...camera, key: 'pic-key', thumbnail: PICTURE };
    setup(
      testCue({
        vmixCommands: [
          ...own,
          command('good', { thumbnail: PICTURE }),
          command('fallback', { thumbnail: NO_PICTURES[0], inputKey: 'pic-key' }),
        ],
      }),
      { main: [camera, pictured] },
    );
    for (const { id } of own) {
      expect(byCommand(id).classList.contains('tl-thumb')).toBe(false);
      expect(byCommand(id).querySelector('img')).toBeNull();
    }
    expect(byCommand('good').querySelector('img')?.getAttribute('src')).toBe(PICTURE);
    expect(byCommand('fallback').querySelector('img')?.getAttribute('src')).toBe(PICTURE);
    expect([...document.querySelectorAll('img')].map((img) => img.getAttribute('src'))).toEqual([
      PICTURE,
      PICTURE,
    ]);
  });
});

describe('the legacy button', () => {
  const main = [testInput({ key: 'main-3', number: 3, title: 'Studio' })];
  const ads = [
    testInput({ key: 'ads-3', number: 3, title: 'Spot' }),
    testInput({ key: 'ads-7', number: 7, title: 'Trailer' }),
  ];

  const show = (vmixInput: string) => {
    const view = setup(testCue({ id: 'c1', vmix_effect: 'CUT', vmix_input: vmixInput }), {
      main,
      ads,
    });
    act(() => view.tally.update({ 'Input:3': '1' }, true));
    return { ...view, button: byCommand('legacy_c1') as HTMLElement | null };
  };

  it.each([
    ['a number names a main input', '3', 'main-3', 'program'],
    ['a title names a main input', 'Studio', 'main-3', 'program'],
    // Main's tally knows nothing of the ads instance: its input 3 is not main's input 3.
    ['the ads prefix names an ads input', 'ads_3', 'ads-3', ''],
    ['the ads prefix, by title', 'ads_Spot', 'ads-3', ''],
  ])('%s (%j)', async (_what, vmixInput, firedInput, frame) => {
    const user = userEvent.setup();
    const { fire, button } = show(vmixInput);
    expect(button?.dataset.tally).toBe(frame);
    await user.click(button!);
    expect(fire.mock.calls).toEqual([[expect.objectContaining({ vmixInput: firedInput })]]);
  });

  it.each([
    ['a number only the ads instance has', '7'],
    ['an ads title without the prefix', 'Spot'],
  ])('%s is not known: no button (%j)', (_what, vmixInput) => {
    expect(show(vmixInput).button).toBeNull();
  });
});

describe('a button says when its command goes out', () => {
  it('each tooltip names its planned offset from the cue’s start; layout items take no time', () => {
    const clip = testInput({
      key: 'clip-key',
      number: 3,
      type: 'Video',
      title: 'Interview.mp4',
      duration: 45_000,
    });
    setup(
      testCue({
        id: 'c1',
        vmixCommands: [
          command('cut', {}), // a camera: a still's 5 s
          command('text', { vmixCommand: 'SetText', vmixInput: 'lower', inputKey: 'lower' }),
          command('break', { vmixCommand: 'LineBreak', vmixInput: '', inputKey: '' }),
          command('clip', {
            vmixCommand: 'Fade',
            vmixInput: 'clip-key',
            inputKey: 'clip-key',
            thumbnail: PICTURE,
          }),
          command('after', { vmixCommand: 'OverlayInput1In' }),
        ],
      }),
      { main: [camera, clip] },
    );
    const offset = (id: string) =>
      /Goes out (\S+) after the cue starts/.exec(byCommand(id).title)?.[1];
    expect(['cut', 'text', 'clip', 'after'].map(offset)).toEqual([
      '+0:00',
      '+0:05',
      '+0:05',
      '+0:50',
    ]);
  });
});
