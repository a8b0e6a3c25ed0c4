import { describe, expect, it } from 'vitest';
import { parseVmixState } from '../parseVmixState';
import edgeCases from './data/state_edge_cases.xml?raw';

// Captured documents of real vMix versions, shared with the backend's tests.
// They live outside this repository; the tests on them skip where they are absent.
const captured = import.meta.glob<string>('../../../../../shared/fixtures/vmix-xml/*.xml', {
  query: '?raw',
  import: 'default',
  eager: true,
});
const capturedDoc = (name: string): string | undefined =>
  captured[`../../../../../shared/fixtures/vmix-xml/${name}`];

describe('parseVmixState on a document full of gaps', () => {
  const state = parseVmixState(edgeCases);
  const [cam, bare, list, replay] = state.inputs;

  it('reads the top-level values from the first element of each name', () => {
    expect(state).toMatchObject({
      version: '27.0.0.81',
      edition: 'Pro',
      // The <mix number="2"> block later on must not win.
      active: '7',
      preview: '2',
      recording: true,
      streaming: false,
      external: false,
      multiCorder: true,
      // Flags are "True" in exact case.
      fadeToBlack: false,
      audio: { master: { volume: 100, muted: true } },
    });
  });

  it('fills missing input attributes with their defaults', () => {
    expect(cam).toMatchObject({
      key: 'input_0',
      number: 7,
      type: 'Unknown',
      title: 'Camera Text',
      shortTitle: '',
      state: 'Running',
      volume: 37,
      position: 1200,
      duration: 5000,
      muted: true,
      solo: false,
      loop: true,
      isActive: true,
      isPreview: false,
    });
    expect(bare).toMatchObject({
      key: 'input_1',
      number: 2,
      type: 'Unknown',
      title: 'Input 2',
      state: 'Unknown',
      volume: 100,
      position: 0,
      duration: 0,
      balance: 0,
      selectedIndex: 0,
      muted: false,
      isActive: false,
      isPreview: true,
      items: [],
    });
    expect(list?.volume).toBe(0);
    expect(list?.selectedIndex).toBe(2);
  });

  it('keeps list item text as it stands and counts only lower-case "true" as selected', () => {
    expect(list?.items).toEqual([
      { index: 1, source: '  C:\\Media\\clip.mp4 ', name: 'clip.mp4 ', selected: false },
      { index: 2, source: '/mnt/media/b.mov', name: 'b.mov', selected: true },
      { index: 3, source: 'plain', name: 'plain', selected: false },
    ]);
  });

  it("keeps each input's own markup", () => {
    const again = new DOMParser().parseFromString(list?._rawXml ?? '', 'text/xml');
    expect(again.documentElement.getAttribute('key')).toBe('list-key');
    expect(again.getElementsByTagName('item')).toHaveLength(3);
  });

  it('sorts overlay channels and skips entries without a channel number', () => {
    expect(state.overlays).toEqual([
      { number: 1, input: '', active: false },
      { number: 3, input: '7', active: true },
    ]);
  });

  it('reads outputs with their defaults', () => {
    expect(state.outputs).toEqual([
      {
        type: 'Fullscreen',
        number: 2,
        source: 'Input',
        inputNumber: 3,
        ndi: true,
        omt: false,
        srt: true,
      },
      {
        type: 'output',
        number: 0,
        source: '',
        inputNumber: null,
        ndi: false,
        omt: false,
        srt: false,
      },
    ]);
  });

  it('reads the replay input of a Pro edition', () => {
    expect(replay?.type).toBe('Replay');
    expect(state.replay).toEqual({
      active: true,
      recording: true,
      camCount: 8,
      cameraA: 2,
      events: 5,
    });
  });
});

describe("a title input's text fields", () => {
  const doc = (inside: string) =>
    `<vmix><inputs><input key="t" number="1" type="GT" title="Lower Third.gtzip">${inside}</input>` +
    `<input key="c" number="2" type="Capture" title="Cam"/></inputs></vmix>`;

  it.each<[string, string, unknown]>([
    [
      'every named field in document order, with its text',
      '<text index="0" name="Name.Text">Anna Berg</text><text index="1" name="Role.Text"/>',
      [
        { index: 0, name: 'Name.Text', value: 'Anna Berg' },
        { index: 1, name: 'Role.Text', value: '' },
      ],
    ],
    [
      'a field without a name is left out; one without an index takes its place',
      '<text index="0">x</text><text name="Headline.Text">News</text>',
      [{ index: 0, name: 'Headline.Text', value: 'News' }],
    ],
    ['an input without fields has none', '', undefined],
  ])('%s', (_case, inside, fields) => {
    const [title, camera] = parseVmixState(doc(inside)).inputs;
    expect(title?.textFields).toEqual(fields);
    expect(camera?.textFields).toBeUndefined();
  });
});

describe('parseVmixState on the numbers vMix writes while faders and meters move', () => {
  it('keeps the integer part of fractions and of the exponent form', () => {
    const state = parseVmixState(
      '<vmix><inputs>' +
        '<input number="1" volume="1.229964E-05" balance="-0.5" meterF1="0.1934512" />' +
        '<input number="2" volume="66.66666" position="1.5E+07" />' +
        '</inputs><audio><master volume="99.99999" /></audio></vmix>',
    );
    expect(state.inputs.map((i) => [i.volume, i.balance, i.position])).toEqual([
      [0, 0, 0],
      [66, 0, 15000000],
    ]);
    expect(state.audio.master?.volume).toBe(99);
  });
});

describe('parseVmixState on minimal documents', () => {
  it('falls back for everything a document leaves out', () => {
    const state = parseVmixState('<vmix><overlay3>5</overlay3><overlay1></overlay1></vmix>');
    expect(state).toMatchObject({
      version: 'Unknown',
      edition: 'Unknown',
      active: '1',
      preview: '1',
      inputs: [],
      outputs: [],
      audio: { master: null },
      replay: { active: false, recording: false, camCount: 0, cameraA: 0, events: 0 },
    });
    // Without <overlays>, the numbered elements of older versions are read.
    expect(state.overlays).toEqual([
      { number: 1, input: '', active: false },
      { number: 3, input: '5', active: true },
    ]);
  });

  it.each([
    ['4K', 4],
    ['4k pro', 8],
    ['PRO', 8],
    ['Pro NFR', 0],
    ['Basic HD', 0],
  ])('gives edition %s %i replay cameras', (edition, camCount) => {
    const state = parseVmixState(
      `<vmix><edition>${edition}</edition><inputs><input type="Replay"/></inputs></vmix>`,
    );
    expect(state.replay).toEqual({
      active: false,
      recording: false,
      camCount,
      cameraA: 0,
      events: 0,
    });
  });

  it.each([
    ['text that is not XML', 'vMix is starting', 'Invalid XML from vMix API'],
    ['a broken document', '<vmix><inputs></vmix>', 'Invalid XML from vMix API'],
    ['a document of another kind', '<html><body/></html>', 'No vmix element found in XML'],
  ])('rejects %s', (_what, text, message) => {
    expect(() => parseVmixState(text)).toThrow(message);
  });
});

describe('parseVmixState on captured vMix documents', () => {
  const v27List = capturedDoc('vmixrs-v27-videolist-layers.xml');
  const v20Replay = capturedDoc('vmixjsutils-v20-replay.xml');
  const v11 = capturedDoc('vmixhelp-v11-example.xml');

  it.skipIf(!v27List)('vMix 27 4K: a video list and layer overlays inside an input', () => {
    const state = parseVmixState(v27List ?? '');
    expect(state.inputs.map((i) => [i.number, i.type])).toEqual([
      [1, 'Colour'],
      [21, 'VideoList'],
    ]);
    const list = state.inputs[1];
    expect(list?.selectedIndex).toBe(1);
    expect(list?.items).toHaveLength(8);
    expect(list?.items?.[0]).toMatchObject({ index: 1, name: 'DC CORE_Top.png', selected: true });
    expect(list?.items?.filter((item) => item.selected)).toHaveLength(1);
    // Layer <overlay> elements of input 1 are not overlay channels.
    expect(state.overlays.map((o) => o.number)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(state.overlays.every((o) => !o.active)).toBe(true);
    expect(state).toMatchObject({ edition: '4K', external: true, active: '1' });
    expect(state.replay).toMatchObject({ active: false, camCount: 4 });
    expect(state.inputs[0]).toMatchObject({ isActive: true, isPreview: true });
  });

  it.skipIf(!v20Replay)('vMix 20 Pro: replay state, no program or preview element', () => {
    const state = parseVmixState(v20Replay ?? '');
    expect(state.replay).toEqual({
      active: true,
      recording: false,
      camCount: 8,
      cameraA: 1,
      events: 1,
    });
    expect(state.inputs.map((i) => i.number)).toEqual([1, 2, 7, 8]);
    expect(state.inputs[2]).toMatchObject({ position: 62740, duration: 106920, muted: true });
    expect(state.active).toBe('1');
    expect(state.inputs[0]?.isActive).toBe(true);
  });

  it.skipIf(!v11)("vMix 11: the manual's example without edition and audio", () => {
    const state = parseVmixState(v11 ?? '');
    expect(state.inputs.map((i) => i.title)).toEqual(['NewsHD.xaml', 'LateNightNews']);
    expect(state.overlays.filter((o) => o.active)).toEqual([
      { number: 2, input: '1', active: true },
    ]);
    expect(state).toMatchObject({ edition: 'Unknown', audio: { master: null }, active: '2' });
    expect(state.inputs[1]?.isActive).toBe(true);
  });
});
