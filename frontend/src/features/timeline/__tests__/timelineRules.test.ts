import { describe, expect, it } from 'vitest';
import type { CueItem, Plan, VmixCommand } from '../../../model/plan';
import type { VmixInput } from '../../../model/vmix';
import { testCommand, testCue, testInput } from '../../../testing/records';
import { buttonLabel, clockDuration, inputMissing, thumbnailCaption } from '../buttonText';
import { mergeListDurations, newCue } from '../cueOperations';
import { lengthFromCommands } from '../../../plan/cueLength';
import { cueWithCommands } from '../../../plan/commandEdits';
import { commandFromDrop, readDroppedInput } from '../dropRecords';
import { paletteName, rowColours } from '../../../ui/palette';
import { layoutCommands, sortTransport } from '../../../plan/rowLayout';
import { windowFor } from '../rowWindow';
import { sameDrawnInputs } from '../stableInputs';
import { displayedTimes, totalDuration } from '../../../plan/timeMath';

const command = testCommand;

const cue = (fields: Partial<CueItem> = {}): CueItem =>
  testCue({ id: 'c1', vmixCommands: [], ...fields });

const input = testInput;

describe('the shown times and the total', () => {
  it('runs from the header start through each length', () => {
    const times = displayedTimes('20:15:00', [
      { laenge: '05:00' },
      { laenge: '1:30:00' },
      { laenge: '90' },
    ]);
    expect(times).toEqual([
      { start: '20:15:00', end: '20:20:00' },
      { start: '20:20:00', end: '21:50:00' },
      { start: '21:50:00', end: '23:20:00' },
    ]);
    expect(totalDuration(times)).toBe('3:05:00');
  });

  it.each([
    ['no cues', [], '0:00'],
    ['under an hour', [{ laenge: '12:05' }], '12:05'],
    ['exactly an hour', [{ laenge: '60' }], '1:00:00'],
    ['past midnight', [{ laenge: '4:00:00' }], '4:00:00'],
  ])('writes %s as %s', (_what, cues, total) => {
    expect(totalDuration(displayedTimes('22:00:00', cues))).toBe(total);
  });
});

describe('the row palette', () => {
  it.each([
    [false, { background: '#dbeafe', color: '#1e3a8a' }],
    [true, { background: '#1e40af', color: '#ffffff' }],
  ])('shows "Blue" as Blau (dark %s)', (dark, colours) => {
    expect(rowColours('Blue', dark)).toEqual(colours);
    expect(rowColours('Blau', dark)).toEqual(colours);
  });

  it.each([
    ['Lila', 'Violett'],
    ['Purple', 'Violett'],
    ['Violet', 'Violett'],
    ['Green', 'Grün'],
    ['Red', 'Rot'],
    ['Yellow', 'Gelb'],
    ['Turquoise', 'Türkis'],
    ['Black', 'Schwarz'],
    ['White', 'Schwarz'],
    ['Weiss', 'Schwarz'],
    ['Weiß', 'Schwarz'],
    ['Grau Mittel', 'Grau Mittel'],
    ['Mauve', 'Standard'],
    ['', 'Standard'],
    [undefined, 'Standard'],
  ])('maps %j to %s', (stored, name) => {
    expect(paletteName(stored)).toBe(name);
  });

  it('gives the contrast entry its own colours in each theme', () => {
    expect(rowColours('Weiß', true)).toEqual({ background: '#e5e7eb', color: '#111827' });
    expect(rowColours('Schwarz', false)).toEqual({ background: '#374151', color: '#ffffff' });
  });
});

describe('the length from commands', () => {
  const still = input({ key: 'img', type: 'Image', duration: 0 });
  it('counts a still image with default duration 0 as 0 s', () => {
    const commands = [command('a', { vmixCommand: 'Cut', vmixInput: 'img', inputKey: 'img' })];
    expect(lengthFromCommands(commands, [still], 0)).toBe('0:00');
  });

  it('has no length without a playable command', () => {
    expect(lengthFromCommands([command('a', { vmixCommand: 'Restart' })], [], 5)).toBeNull();
  });
});

describe('a transport group', () => {
  const fns = ['Pause', 'Play', 'PreviousItem', 'NextItem', 'Cut', 'PreviewInput', 'Restart'];
  const members = fns.map((fn) =>
    command(fn, { vmixCommand: fn, inputKey: 'clip', isMultiTransport: true }),
  );

  it('orders seven commands Restart, Preview, Cut, Next, Previous, Play, Pause', () => {
    expect(sortTransport(members).map((c) => c.vmixCommand)).toEqual([
      'Restart',
      'PreviewInput',
      'Cut',
      'NextItem',
      'PreviousItem',
      'Play',
      'Pause',
    ]);
  });

  it('is drawn once where its first member stands, and line breaks split the rows', () => {
    const layout = layoutCommands([
      command('before'),
      members[0]!,
      command('label', { vmixCommand: 'TextLabel' }),
      ...members.slice(1),
      command('br', { vmixCommand: 'LineBreak' }),
      command('link', { vmixCommand: 'PreviewInput', isTextLink: true }),
      command('other', { inputKey: 'cam', isMultiTransport: true, vmixCommand: 'Play' }),
    ]);
    expect(layout.map((row) => row.map((item) => item.kind))).toEqual([
      ['command', 'transport', 'label'],
      ['textlink', 'transport'],
    ]);
    const group = layout[0]![1]!;
    expect(group.kind === 'transport' && group.commands).toHaveLength(7);
  });
});

describe('a drop on the Segment cell', () => {
  const settings = { transition: 'Fade', defaultImageDurationSec: 5, now: 1_700_000_000_000 };

  it('makes a transition command for a whole input and sets the length', () => {
    const dropped = {
      key: 'abc-1',
      number: 4,
      title: 'Opener.mp4',
      type: 'Video',
      duration: 45000,
    };
    const made = commandFromDrop(dropped, settings);
    expect(made).toMatchObject({
      id: 'cmd_fade_abc-1_1700000000000',
      name: '🌅 Fade: Opener.mp4',
      vmixCommand: 'Fade',
      vmixInput: 'abc-1',
      params: {},
      description: 'Fade Input 4: Opener.mp4',
      category: 'transition',
      apiCall: 'Function=Fade&Input=abc-1',
      inputTitle: 'Opener.mp4',
      inputKey: 'abc-1',
      savedDurationMs: 45000,
      created: '2023-11-14T22:13:20.000Z',
    });
    expect(cueWithCommands(cue(), [made], [], 5).laenge).toBe('0:45');
    expect(cueWithCommands(cue({ manualDuration: true }), [made], [], 5).laenge).toBe('05:00');
  });

  it('gives a live source the default image duration, whatever duration it reports', () => {
    const dropped = { key: 'r', number: 8, title: 'Replay - A', type: 'Replay', duration: 60000 };
    expect(commandFromDrop(dropped, settings).savedDurationMs).toBe(5000);
  });

  it('makes SelectIndex with the transition for an item of a list', () => {
    const made = commandFromDrop(
      {
        playlistItem: true,
        itemIndex: 2,
        itemName: 'Trailer.mp4',
        itemDuration: 42000,
        parentInput: { key: 'list-1', number: 6, title: 'Clips', type: 'VideoList' },
        key: 'list-1',
        title: 'Clips',
      },
      settings,
    );
    expect(made).toMatchObject({
      id: 'cmd_videolistitem_list-1_2_1700000000000',
      name: '🌅 Trailer.mp4 · Clips',
      vmixCommand: 'SelectIndex',
      vmixInput: 'list-1',
      params: { Value: '2', Transition: 'Fade' },
      description: 'Video List Item 2 (Fade) in Clips',
      category: 'videolist',
      apiCall: 'Function=SelectIndex&Input=list-1&Value=2',
      inputKey: 'list-1',
      savedDurationMs: 42000,
    });
  });

  it.each([
    ['a still with default 0', { duration: 0 }, 0, 'Cut', 0, '✂️ Cut: X'],
    ['a still with default 7', { duration: 40 }, 7, 'Cut', 7000, '✂️ Cut: X'],
    ['an unknown transition', { duration: 3000 }, 5, 'Glitch', 3000, '🎬 Glitch: X'],
    ['no transition set', { duration: 3000 }, 5, ' ', 3000, '✂️ Cut: X'],
  ])('gives %s its duration and name', (_what, fields, defaultSec, transition, ms, name) => {
    const made = commandFromDrop(
      { key: 'x', title: 'X', ...fields },
      { transition, defaultImageDurationSec: defaultSec, now: 1 },
    );
    expect([made.savedDurationMs, made.name]).toEqual([ms, name]);
  });

  it.each([
    ['a picture', 'data:image/jpeg;base64,AAAA', 'data:image/jpeg;base64,AAAA'],
    ['a vMix call', '/vmix/127.0.0.1:8088/api/?Function=FadeToBlack', undefined],
    ['an address', 'http://127.0.0.9:8088/track.png', undefined],
  ])('takes a dropped thumbnail only when it is %s', (_what, thumbnail, kept) => {
    expect(commandFromDrop({ key: 'x', title: 'X', thumbnail }, settings).thumbnail).toBe(kept);
  });

  it('reads the drop data by its most specific type and refuses what is not an input', () => {
    const data = (types: Record<string, string>) => (type: string) => types[type] ?? '';
    expect(
      readDroppedInput(data({ vmixInput: '{"key":"a"}', 'text/plain': '{"key":"b"}' })),
    ).toEqual({ key: 'a' });
    expect(readDroppedInput(data({ 'application/json': '{"key":"c"}' }))).toEqual({ key: 'c' });
    expect(readDroppedInput(data({ 'text/plain': 'Camera 1' }))).toBeNull();
    expect(readDroppedInput(data({ 'text/plain': '[1]' }))).toBeNull();
    expect(readDroppedInput(data({}))).toBeNull();
  });
});

describe('thumbnail captions', () => {
  const t = (key: string, values?: Record<string, string | number>) =>
    `${key}${values ? JSON.stringify(values) : ''}`;
  it.each([
    [
      { vmixCommand: 'SelectIndex', params: { Value: '3', Transition: 'Fade' } },
      'timeline.caption.itemTo{"value":"3","transition":"Fade"}',
    ],
    [{ vmixCommand: 'SelectIndex', params: { Value: 3 } }, 'timeline.caption.item{"value":"3"}'],
    [{ vmixCommand: 'SelectIndex' }, 'timeline.caption.selectItem'],
    [{ vmixCommand: 'SelectVideoList' }, 'timeline.caption.selectList{"transition":"Cut"}'],
    [
      { vmixCommand: 'HTTPRequest', params: { Method: 'post' } },
      'timeline.caption.http{"method":"POST"}',
    ],
    [{ vmixCommand: 'OverlayInput2' }, 'timeline.caption.overlay{"n":"2"}'],
    [{ vmixCommand: 'OverlayInput4Off' }, 'timeline.caption.overlayOff{"n":"4"}'],
    [{ vmixCommand: 'FadeToBlack' }, 'timeline.caption.fadeToBlack'],
    [{ vmixCommand: 'OverlayInput5' }, 'OverlayInput5'],
    [{ vmixCommand: 'SetText' }, 'SetText'],
  ])('captions %j', (fields, caption) => {
    expect(thumbnailCaption(command('x', fields), t)).toBe(caption);
  });

  it.each([
    [0, '0:00'],
    [45_000, '0:45'],
    [59_999, '1:00'],
    [3_600_000, '1:00:00'],
    [3_725_000, '1:02:05'],
  ])('writes %i ms as %s', (ms, text) => {
    expect(clockDuration(ms)).toBe(text);
  });
});

describe('a plain button', () => {
  it.each([
    ['🌅', 'Fade: Opener', '🌅 Fade: Opener'],
    ['🌅', '🌅 Fade: Opener', '🌅 Fade: Opener'],
    ['🎞️', '🎞‍ Item 2 · Clips'.replace('‍', '️'), '🎞️ Item 2 · Clips'],
    ['🎞️', '🎞 Item 2 · Clips', '🎞 Item 2 · Clips'],
    ['🔴', '📺 Program: Camera1', '🔴 📺 Program: Camera1'],
  ])('draws %s with the name %j as %j', (icon, name, text) => {
    expect(buttonLabel(icon, name)).toBe(text);
  });
});

describe('a button whose input vMix does not have', () => {
  const main = [
    testInput({ key: 'cam-key', number: 1 }),
    testInput({ key: 'clip-key', number: 2 }),
  ];
  const ads = [testInput({ key: 'ad-key', number: 7 })];
  it.each<[string, Partial<VmixCommand>, readonly VmixInput[], boolean]>([
    ['known by key', { inputKey: 'cam-key', vmixInput: 'cam-key' }, ads, false],
    ['known by number on main', { vmixInput: '2' }, ads, false],
    ['a key vMix does not know', { inputKey: 'gone', vmixInput: 'gone' }, ads, true],
    ['a number main does not have', { vmixInput: '9' }, ads, true],
    [
      'a stale key, but the snapshot key is known',
      { inputKey: 'gone', vmixInputData: { key: 'clip-key' } },
      ads,
      false,
    ],
    [
      'a key of the ads instance (keys are unique)',
      { inputKey: 'ad-key', vmixInput: 'ad-key' },
      ads,
      false,
    ],
    ['a number only the ads instance has, on main', { vmixInput: '7' }, ads, true],
    ['an ads number named with the prefix', { vmixInput: 'ads_7' }, ads, false],
    ['an ads number the ads instance lacks', { vmixInput: 'ads_1' }, ads, true],
    [
      'dragged from the ads list',
      { vmixInput: '7', vmixInputData: { source: 'vmix_ads' } },
      ads,
      false,
    ],
    ['ads named while the ads instance reports nothing', { vmixInput: 'ads_9' }, [], false],
    ['no input at all (FadeToBlack)', { vmixCommand: 'FadeToBlack', vmixInput: '' }, ads, false],
  ])('%s', (_case, fields, adsInputs, missing) => {
    expect(inputMissing(testCommand('c', fields), main, adsInputs)).toBe(missing);
  });

  it('says nothing while main reports no inputs (vMix not reached yet)', () => {
    expect(inputMissing(testCommand('c', { vmixInput: '9' }), [], ads)).toBe(false);
  });
});

describe('cue operations', () => {
  const plan = (cues: CueItem[]): Plan => ({
    name: 'Show',
    description: '',
    header: {
      sendung: '',
      live_grafik_column_name: '',
      prod_nr: '',
      version: '',
      datum: '',
      von: '',
      bis: '',
      laenge: '',
      termine: [],
      custom_logo: '',
      videoListDurations: { list: { '1': 5000, '2': 7000 } },
    },
    cues,
  });

  it('adds a five-minute cue after the last one', () => {
    const added = newCue(plan([cue({ zeit_bis: '20:05:00' })]), 42);
    expect(added).toMatchObject({
      id: 'cue_42',
      pos: 2,
      laenge: '05:00',
      zeit: '20:05:00',
      zeit_bis: '20:07:00',
      live_grafik: 'Cue 2',
      vmix_effect: 'CUT',
      vmixCommands: [],
    });
    expect(newCue(plan([]), 1)).toMatchObject({ zeit: '00:00:00', zeit_bis: '00:02:00' });
  });

  it('merges measured durations, keeping what was known and ignoring zeros', () => {
    const merged = mergeListDurations(plan([]), 'list', { 2: 9000, 3: 0, 4: 1200 });
    expect(merged.header.videoListDurations).toEqual({
      list: { '1': 5000, '2': 9000, '4': 1200 },
    });
  });
});

describe('the input lists the rows draw from', () => {
  const list = [input({ key: 'a', number: 1 }), input({ key: 'b', number: 2, title: 'Cam' })];

  it.each([
    ['play positions and states', { position: 4100, state: 'Running', volume: 40 }, true],
    ['a new title', { title: 'Cam 2' }, false],
    ['a new picture', { thumbnail: 'data:image/jpeg;base64,AA==' }, false],
    ['a new length', { duration: 9000 }, false],
    ['a measured item', { items: [{ index: 1, source: '', name: 'x', duration: 5000 }] }, false],
  ])('count %s as drawing the same: %s', (_what, change, same) => {
    const next = list.map((i) => (i.key === 'b' ? { ...i, ...change } : { ...i }));
    expect(sameDrawnInputs(list, next)).toBe(same);
  });

  it('differ when an input comes or goes', () => {
    expect(sameDrawnInputs(list, list.slice(1))).toBe(false);
  });
});

describe('the rows a long plan draws', () => {
  const heights = (i: number) => (i % 2 === 0 ? 50 : 100); // 150 px per pair of rows

  it.each([
    ['the top', 0, { first: 0, last: 26, topPx: 0 }],
    ['the middle', 7500, { first: 88, last: 126, topPx: 6600 }],
    ['the end', 1_000_000, { first: 188, last: 200, topPx: 14100 }],
  ])('draws the visible rows and 12 more each side at %s', (_where, scrollTop, expected) => {
    const range = windowFor(200, heights, scrollTop, 1000);
    expect(range).toMatchObject(expected);
    let total = range.topPx + range.bottomPx;
    for (let i = range.first; i < range.last; i++) total += heights(i);
    expect(total).toBe(15000);
  });
});
