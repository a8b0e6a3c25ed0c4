import { describe, expect, it } from 'vitest';
import { testInput } from '../../../testing/records';
import {
  actionCalls,
  allInView,
  allKinds,
  inputDragData,
  INITIAL_OPEN,
  itemDragData,
  missingItemLengths,
  lengthsToSave,
  nextInView,
  parseListItems,
  retryDelayMs,
  searchInputs,
  sectionGroups,
  showThumbnailHint,
  stateIcons,
  statusLine,
  toggleKind,
  typeIcon,
  type HintFacts,
} from '../browserRules';

const PIC = 'data:image/jpeg;base64,AAAA';
const OTHER_PIC = 'data:image/jpeg;base64,BBBB';

const inputs = [
  testInput({ key: 'k12', number: 12, type: 'Capture', title: 'Camera A' }),
  testInput({ key: 'k112', number: 112, type: 'Video', title: 'Opener.mp4' }),
  testInput({ key: 'k3', number: 3, type: 'Image', title: 'Logo 12 Years' }),
  testInput({ key: 'k4', number: 4, type: 'Colour', title: 'Cam 3' }),
  testInput({ key: 'k5', number: 5, type: 'Blank', title: 'Graphics Intro' }),
  testInput({ key: 'k6', number: 6, type: 'PowerPoint', title: 'Slides' }),
];

describe('search', () => {
  it.each([
    ['12', [12, 112, 3]], // number as text, and a title that holds it
    ['OPENER', [112]], // title, any case
    ['powerpoint', [6]], // type
    ['  ', [12, 112, 3, 4, 5, 6]], // blank keeps everything
    ['nothing', []],
  ])('%j keeps %j', (text, numbers) => {
    expect(searchInputs(inputs, text).map((i) => i.number)).toEqual(numbers);
  });
});

describe('sections', () => {
  it('groups the search result by kind, sorted by number, open as the set says', () => {
    const groups = sectionGroups(inputs, '', INITIAL_OPEN);
    expect(groups.map((g) => [g.kind, g.inputs.map((i) => i.number), g.open])).toEqual([
      // "Cam 3" of type Colour is a camera by its title.
      ['cameras', [4, 12], true],
      ['videos', [112], false],
      ['presentations', [6], false],
      // "Graphics Intro" of type Blank is a graphic by its title.
      ['graphics', [3, 5], false],
    ]);
    expect(sectionGroups(inputs, '12', INITIAL_OPEN).map((g) => g.kind)).toEqual([
      'cameras',
      'videos',
      'graphics',
    ]);
  });

  it('expands all six kinds, collapses all, and one head toggles only its own kind', () => {
    expect([...allKinds(true)]).toEqual([
      'cameras',
      'videos',
      'presentations',
      'graphics',
      'audio',
      'other',
    ]);
    expect(sectionGroups(inputs, '', allKinds(true)).every((g) => g.open)).toBe(true);
    expect(allKinds(false).size).toBe(0);
    const opened = toggleKind(INITIAL_OPEN, 'videos');
    expect([...opened].sort()).toEqual(['cameras', 'videos']);
    expect([...toggleKind(opened, 'cameras')]).toEqual(['videos']);
    expect([...INITIAL_OPEN]).toEqual(['cameras']); // the old set is left as it was
  });
});

describe('a line', () => {
  it.each([
    ['Camera', '📹'],
    ['NDI', '📡'],
    ['Zoom', '🎥'],
    ['SRT', '📡'],
    ['VideoList', '🎬'],
    ['Replay', '🔄'],
    ['PowerPoint', '📊'],
    ['GT', '📝'],
    ['Xaml', '📝'],
    ['Photos', '🖼️'],
    ['Colour', '🎨'],
    ['Browser', '🌐'],
    ['Stinger1', '✨'],
    ['VirtualSet', '🌐'],
    ['AudioFile', '🔊'],
    ['Blank', '📄'],
    ['', '❓'],
  ])('type %j has the icon %s', (type, icon) => {
    expect(typeIcon(type)).toBe(icon);
  });

  it.each([
    [{ state: 'Paused', loop: true, muted: true }, ['⏸️', '🔁', '🔇']],
    [{ state: 'Running', loop: false, muted: false }, ['▶️']],
    [{ state: 'Completed', loop: false, muted: true }, ['🔇']],
  ])('%j shows %j', (fields, icons) => {
    expect(stateIcons(fields)).toEqual(icons);
  });

  it.each([
    [
      'preview',
      testInput({ key: 'k', number: 7, type: 'Video' }),
      [['PreviewInput', { Input: '7' }]],
    ],
    ['cut', testInput({ key: 'k', number: 7, type: 'Video' }), [['Cut', { Input: '7' }]]],
    ['restart', testInput({ key: 'k', number: 7, type: 'Video' }), [['Restart', { Input: '7' }]]],
    // A video list selects item 1 first, by its key, with a pause before the restart.
    [
      'restart',
      testInput({ key: 'list', number: 7, type: 'VideoList' }),
      [
        ['SelectIndex', { Input: 'list', Value: '1' }, 80],
        ['Restart', { Input: 'list' }],
      ],
    ],
    [
      'restart',
      testInput({ key: '', number: 7, type: 'VideoList' }),
      [
        ['SelectIndex', { Input: '7', Value: '1' }, 80],
        ['Restart', { Input: '7' }],
      ],
    ],
  ] as const)('%s on %j sends %j', (action, input, calls) => {
    expect(
      actionCalls(action, input).map((c) =>
        [c.fn, c.params, c.waitMs].filter((x) => x !== undefined),
      ),
    ).toEqual(calls);
  });
});

describe('drag data', () => {
  const camera = testInput({ key: 'cam', number: 2, type: 'Capture', title: 'Camera2' });

  it.each([
    [
      'own key, main',
      camera,
      'main',
      undefined,
      { key: 'cam', source: 'vmix_main', thumbnail: null },
    ],
    [
      'no key, main',
      { ...camera, key: '' },
      'main',
      PIC,
      { key: 'input_2', source: 'vmix_main', thumbnail: PIC },
    ],
    [
      'no key, ads',
      { ...camera, key: '' },
      'ads',
      undefined,
      { key: 'ads_input_2', source: 'vmix_ads', thumbnail: null },
    ],
    // The input's own picture wins over the panel's; a URL that is no data picture never travels.
    [
      'own picture first',
      { ...camera, thumbnail: OTHER_PIC },
      'main',
      PIC,
      { thumbnail: OTHER_PIC },
    ],
    [
      'no foreign URL',
      { ...camera, thumbnail: '/vmix/x/api/?Function=Cut' },
      'main',
      undefined,
      { thumbnail: null },
    ],
  ] as const)('an input (%s)', (_name, input, instance, picture, want) => {
    const data = inputDragData(input, instance, picture);
    expect(data).toMatchObject({ number: 2, title: 'Camera2', type: 'Capture', ...want });
    expect(data).not.toHaveProperty('_rawXml');
  });

  const list = testInput({ key: 'L', number: 9, type: 'VideoList', title: 'Clips' });
  it.each([
    ['its own length', { index: 2, name: 'b.mp4', source: 'C:/b.mp4', duration: 4000 }, 7000, 4000],
    ['the learned length', { index: 2, name: 'b.mp4', source: 'C:/b.mp4' }, 7000, 7000],
    ['no length anywhere', { index: 2, name: 'b.mp4', source: 'C:/b.mp4' }, undefined, 0],
  ])('a list item with %s', (_name, item, learnedMs, itemDuration) => {
    const data = itemDragData(list, item, 'main', { input: PIC, learnedMs });
    expect(data).toEqual({
      playlistItem: true,
      itemIndex: 2,
      itemName: 'b.mp4',
      itemSource: 'C:/b.mp4',
      itemDuration,
      parentInput: { key: 'L', number: 9, title: 'Clips', type: 'VideoList' },
      key: 'L',
      number: 9,
      title: 'Clips',
      type: 'VideoList',
      source: 'vmix_main',
      thumbnail: PIC, // the item has none: the input's
    });
  });

  it("a list item's own picture goes before the input's", () => {
    const item = { index: 1, name: 'a', source: 'a' };
    expect(itemDragData(list, item, 'ads', { item: OTHER_PIC, input: PIC })).toMatchObject({
      thumbnail: OTHER_PIC,
      source: 'vmix_ads',
    });
  });
});

describe('the in-view set', () => {
  it('starts with every line of both instances and follows the reports', () => {
    const all = allInView([{ number: 1 }, { number: 2 }], [{ number: 1 }]);
    expect([...all]).toEqual(['main_1', 'main_2', 'ads_1']);
    const after = nextInView(all, [
      { id: 'main_2', visible: false },
      { id: 'ads_1', visible: false },
      { id: 'main_9', visible: true },
    ]);
    expect([...after]).toEqual(['main_1', 'main_9']);
    expect(all.size).toBe(3);
    // A report that changes nothing keeps the set, so the fetch round is not started over.
    expect(
      nextInView(after, [
        { id: 'main_1', visible: true },
        { id: 'ads_1', visible: false },
      ]),
    ).toBe(after);
  });
});

describe('status line and hint', () => {
  it.each([
    [{ mainMock: true, embeddedActive: false, cachedCount: 0, cacheMs: undefined }, 'mock', 5],
    [{ mainMock: false, embeddedActive: true, cachedCount: 0, cacheMs: 600000 }, 'active', 10],
    [{ mainMock: false, embeddedActive: false, cachedCount: 3, cacheMs: 10000 }, 'active', 0],
    [
      { mainMock: false, embeddedActive: false, cachedCount: 0, cacheMs: 9999 },
      'unreachable',
      null,
    ],
  ])('%j: %s, %j minutes', (facts, source, minutes) => {
    expect(statusLine(facts)).toEqual({ source, count: facts.cachedCount, minutes });
  });

  const shown: HintFacts = {
    mainConnected: true,
    mainMock: false,
    hideSetting: false,
    dismissed: false,
    cachedCount: 0,
    embeddedActive: false,
    proxyHost: '',
    anyFailed: false,
  };
  it.each([
    [{}, true],
    [{ proxyHost: '10.0.0.5', anyFailed: true }, true],
    [{ proxyHost: '10.0.0.5' }, false],
    [{ mainConnected: false }, false],
    [{ mainMock: true }, false],
    [{ hideSetting: true }, false],
    [{ dismissed: true }, false],
    [{ cachedCount: 1 }, false],
    [{ embeddedActive: true }, false],
  ])('with %j the hint shows: %s', (change, want) => {
    expect(showThumbnailHint({ ...shown, ...change })).toBe(want);
  });
});

describe('list items from the thumbnail server', () => {
  it.each([
    [1, 2000],
    [2, 5000],
    [3, 10000],
    [4, 20000],
    [9, 20000],
  ])('after failure %i the next try waits %i ms', (n, ms) => {
    expect(retryDelayMs(n)).toBe(ms);
  });

  it.each([
    [
      '{"items":[{"index":1,"durationMs":4000},{"index":2,"durationMs":0},{"index":3}]}',
      { 1: 4000 },
    ],
    ['{"items":[{"index":1,"durationMs":-5}]}', {}], // an answer, but no length: not asked again
    ['{"items":[]}', null],
    ['{}', null],
    ['null', null],
    ['<html>', null],
  ])('%s reads as %j', (text, want) => {
    expect(parseListItems(text)).toEqual(want);
  });

  it('saves only the lengths the plan header lacks or holds otherwise', () => {
    expect(lengthsToSave({ 1: 4000, 2: 5000, 3: 6000 }, { '1': 4000, '2': 4500 })).toEqual({
      2: 5000,
      3: 6000,
    });
    expect(lengthsToSave({ 1: 4000 }, { '1': 4000 })).toBeNull();
    expect(lengthsToSave({ 1: 4000 }, undefined)).toEqual({ 1: 4000 });
  });
});

describe('list items to measure before a mock save', () => {
  it('names the items whose length neither the item nor the plan header knows', () => {
    const items = [
      { index: 1, name: 'a', source: 'a', duration: 3000 },
      { index: 2, name: 'b', source: 'b' },
      { index: 3, name: 'c', source: 'c' },
    ];
    const lists = [
      testInput({ key: 'L', number: 6, type: 'VideoList', title: 'Clips', items }),
      testInput({
        key: 'K',
        number: 7,
        type: 'VideoList',
        title: 'Known',
        items: items.slice(0, 1),
      }),
      testInput({ key: '', number: 8, type: 'VideoList', title: 'No key', items }),
      testInput({ key: 'V', number: 9, type: 'Video', title: 'Clip', items }),
    ];
    expect(missingItemLengths(lists, { L: { '2': 5000, '3': 0 } })).toEqual([
      { key: 'L', title: 'Clips', indices: [3] },
    ]);
  });
});
