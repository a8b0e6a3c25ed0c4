import { describe, expect, it } from 'vitest';
import { groupInputs, inputKind } from '../../catalog/inputKinds';
import type { VmixCommand } from '../../model/plan';
import { testCue, testInput } from '../../testing/records';
import {
  changeCommand,
  changeInput,
  commandLabel,
  cueWithCommands,
  duplicateCommand,
  menuPosition,
  parseDurationInput,
  scanIndices,
  selectListItem,
  setTransition,
} from '../commandEdits';

const input = testInput;

const command = (fields: Partial<VmixCommand>): VmixCommand => ({
  id: 'cmd_1',
  name: '✂️ Cut: Opener',
  vmixCommand: 'Cut',
  vmixInput: 'key-opener',
  inputKey: 'key-opener',
  inputTitle: 'Opener',
  params: {},
  description: 'Cut Input 1: Opener',
  category: 'transition',
  apiCall: 'Function=Cut&Input=key-opener',
  created: '2026-12-01T10:00:00.000Z',
  ...fields,
});

const english = (key: string) =>
  ({ 'transport.labels.playPause': 'Play/Pause', 'transport.labels.program': 'Program' })[key] ??
  key;

describe('menuPosition', () => {
  it.each([
    // x, y, window width, height → left, top
    { at: [100, 100], window: [1600, 1000], expected: { left: 100, top: 100 } },
    { at: [1500, 900], window: [1600, 1000], expected: { left: 1332, top: 580 } },
    { at: [2, 3], window: [1600, 1000], expected: { left: 8, top: 8 } },
    // A window lower than the menu: the menu takes the window's height less 16 px.
    { at: [50, 300], window: [800, 300], expected: { left: 50, top: 16 } },
    { at: [50, 10], window: [800, 300], expected: { left: 50, top: 10 } },
    // Narrower than the menu: the left margin wins.
    { at: [200, 50], window: [200, 600], expected: { left: 8, top: 50 } },
  ])('keeps a click at $at inside $window', ({ at, window, expected }) => {
    expect(menuPosition(at[0]!, at[1]!, window[0]!, window[1]!)).toEqual(expected);
  });
});

describe('the record edits', () => {
  it.each([
    {
      what: 'a plain command names its input',
      before: command({}),
      fn: 'ActiveInput',
      name: '🔴 Program: Opener',
      description: 'Program for Opener',
    },
    {
      what: 'a transport-group member keeps its short name',
      before: command({ isMultiTransport: true, name: '▶️ Play', vmixCommand: 'Play' }),
      fn: 'PlayPause',
      name: '⏯️ Play/Pause',
      description: 'Play/Pause for Opener',
    },
    {
      what: 'a command without a known title says Input',
      before: command({ inputTitle: undefined, vmixInputData: undefined }),
      fn: 'Fade',
      name: '🌅 Fade: Input',
      description: 'Fade for Input',
    },
  ])('change command: $what', ({ before, fn, name, description }) => {
    const after = changeCommand(before, fn, commandLabel(fn, english), 'Input');
    expect(after).toMatchObject({
      vmixCommand: fn,
      name,
      description,
      apiCall: `Function=${fn}&Input=key-opener`,
      id: before.id,
    });
    expect(before.vmixCommand).not.toBe(fn);
  });

  it('labels the menu functions as the operator reads them', () => {
    expect(
      ['CutDirect', 'Stinger3', 'Merge', 'PlayPause'].map((f) => commandLabel(f, english)),
    ).toEqual(['Cut Direct', 'Stinger 3', 'Merge', 'Play/Pause']);
  });

  it.each([
    { duration: 45000, saved: 45000 },
    { duration: 1000, saved: 1000 },
    { duration: 999, saved: 0 },
    { duration: 0, saved: 0 },
    // The replay input reports its recording's length: a live source stores no play time.
    { duration: 60000, saved: 0, type: 'Replay' },
  ])('change input to one of $duration ms stores $saved ms', ({ duration, saved, type }) => {
    const next = input({ key: 'key-news', number: 7, title: 'News', duration, type });
    const after = changeInput(
      command({ savedDurationMs: 30000 }),
      next,
      'data:image/jpeg;base64,AA',
    );
    expect(after).toMatchObject({
      vmixInput: 'key-news',
      vmixInputData: next,
      inputKey: 'key-news',
      inputTitle: 'News',
      name: '✂️ Cut: News',
      description: 'Cut to News',
      apiCall: 'Function=Cut&Input=key-news',
      savedDurationMs: saved,
      thumbnail: 'data:image/jpeg;base64,AA',
    });
  });

  it('sets and removes the transition of a list selection', () => {
    const listed = command({ vmixCommand: 'SelectIndex', params: { Value: '2' } });
    const faded = setTransition(listed, 'Fade');
    expect(faded.params).toEqual({ Value: '2', Transition: 'Fade' });
    expect(setTransition(faded, null).params).toEqual({ Value: '2' });
    expect(listed.params).toEqual({ Value: '2' });
  });

  it.each([
    {
      what: 'keeps the emoji and the list title',
      name: '🎞️ Intro · Clips',
      item: { index: 3, name: 'Outro', source: 'outro.mp4', duration: 12000 },
      expected: { name: '🎞️ Outro · Clips', savedDurationMs: 12000 },
    },
    {
      what: 'takes the input title without a " · " part',
      name: '▶ Item 1',
      item: { index: 3, name: 'Outro', source: 'outro.mp4', duration: 12000 },
      expected: { name: '▶ Outro · Opener', savedDurationMs: 12000 },
    },
    {
      // The old item's stored length would otherwise count for the new one.
      what: 'clears the stored duration for an item of unknown length',
      name: '🎞️ Intro · Clips',
      item: { index: 3, name: 'Outro', source: 'outro.mp4' },
      expected: { name: '🎞️ Outro · Clips', savedDurationMs: 0 },
    },
    {
      what: 'names an item picked by number',
      name: 'Intro · Clips',
      item: undefined,
      expected: { name: 'Item 3 · Clips', savedDurationMs: 0 },
    },
  ])('list item: $what', ({ name, item, expected }) => {
    const before = command({
      vmixCommand: 'SelectIndex',
      name,
      params: { Value: '1', Transition: 'Cut' },
      savedDurationMs: 8000,
    });
    expect(selectListItem(before, 3, item)).toMatchObject({
      ...expected,
      params: { Value: '3', Transition: 'Cut' },
      apiCall: 'Function=SelectIndex&Input=key-opener&Value=3',
    });
  });

  it('duplicates with a fresh id, a marked name and the time of copying', () => {
    const now = new Date('2026-12-15T17:00:00.000Z');
    const original = command({ params: { Duration: '1000' } });
    const copy = duplicateCommand(original, now, '(Copy)');
    expect(copy).toMatchObject({
      id: `cmd_${now.getTime()}`,
      name: '✂️ Cut: Opener (Copy)',
      created: '2026-12-15T17:00:00.000Z',
      apiCall: original.apiCall,
    });
    expect(copy.params).not.toBe(original.params);
  });

  it.each([
    ['1:30', 90000],
    ['90', 90000],
    ['  0:45 ', 45000],
    ['75:00', 4500000],
    ['2.5', 2500],
    ['', 5000],
    ['abc', 5000],
    ['1:xx', 5000],
    ['-3', 5000],
    ['1:30:00', 5000],
  ])('reads the duration %j as %d ms', (text, ms) => {
    expect(parseDurationInput(text)).toBe(ms);
  });
});

describe('the cue after a change', () => {
  const cue = testCue();
  const commands = [
    command({ savedDurationMs: 90000 }),
    command({ id: 'cmd_2', savedDurationMs: 0 }),
  ];

  it.each([
    { what: 'takes the length of its commands', manual: false, images: 5, laenge: '1:35' },
    {
      what: 'counts a still with default duration 0 as 0 s',
      manual: false,
      images: 0,
      laenge: '1:30',
    },
    { what: 'keeps a length typed by hand', manual: true, images: 5, laenge: '05:00' },
  ])('$what', ({ manual, images, laenge }) => {
    const after = cueWithCommands({ ...cue, manualDuration: manual }, commands, [], images);
    expect(after.laenge).toBe(laenge);
    expect(after.vmixCommands).toBe(commands);
  });

  it('keeps the length when no command plays for one', () => {
    const after = cueWithCommands(cue, [command({ vmixCommand: 'AudioOn' })], [], 5);
    expect(after.laenge).toBe('05:00');
  });
});

describe('measuring', () => {
  it.each([
    { kind: 'item', value: '3', expected: [3] },
    { kind: 'item', value: undefined, expected: [1] },
    { kind: 'itemToEnd', value: '3', expected: [3, 4, 5] },
    { kind: 'whole', value: '3', expected: [1, 2, 3, 4, 5] },
  ] as const)('$kind from item $value of 5 covers $expected', ({ kind, value, expected }) => {
    const listed = command({ vmixCommand: 'SelectIndex', params: value ? { Value: value } : {} });
    expect(scanIndices(kind, listed, 5)).toEqual(expected);
  });
});

describe('input kinds', () => {
  it('groups by the first rule that matches, sorted by number', () => {
    const inputs = [
      input({ number: 4, type: 'VideoList', title: 'Clips' }),
      input({ number: 2, type: 'Capture', title: 'Cam 2' }),
      input({ number: 3, type: 'GT', title: 'Lower third' }),
      input({ number: 1, type: 'NDI', title: 'Remote' }),
      input({ number: 5, type: 'AudioFile', title: 'Jingle' }),
      input({ number: 6, type: 'Colour', title: 'Black' }),
      input({ number: 7, type: 'Capture', title: 'HDMI' }),
      input({ number: 8, type: 'PowerPoint', title: 'Slides' }),
    ];
    expect(groupInputs(inputs).map((g) => [g.kind, g.inputs.map((i) => i.number)])).toEqual([
      ['cameras', [1, 2]],
      ['videos', [4]],
      ['presentations', [8]],
      ['graphics', [3, 6]],
      ['audio', [5]],
      ['other', [7]],
    ]);
    expect(inputKind({ type: 'Image', title: 'Graphic cam' })).toBe('cameras');
  });
});
