import { describe, expect, it } from 'vitest';
import { dictionaries } from '../../i18n/dictionaries';
import { LANGUAGES } from '../../i18n/languages';
import { translate } from '../../i18n/translate';
import {
  CATALOG,
  CATEGORIES,
  categoryKey,
  functionEmoji,
  optionEmoji,
  optionLabel,
  PLAYABLE_FUNCTIONS,
  rowIcon,
  TRANSITIONS,
  transitionName,
} from '../functions';

// The catalogue as operators know it, by category in the selector's order: ":i" needs an input,
// ":P" has parameters.
const overlays = [1, 2, 3, 4, 5, 6, 7, 8]
  .map(
    (n) =>
      `OverlayInput${n}:i OverlayInput${n}In:i OverlayInput${n}Out OverlayInput${n}Off OverlayInput${n}Zoom`,
  )
  .join(' ');
const stingers = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => `Stinger${n}:iP`).join(' ');
const EXPECTED: Record<string, string> = {
  layout: 'TextLabel LineBreak',
  multi: 'MultiTransport:i',
  transition:
    'Cut:i CutDirect:i Fade:iP Zoom:iP Wipe:iP Slide:iP Fly:iP CrossZoom:iP FlyRotate:iP Cube:iP ' +
    'CubeZoom:iP VerticalWipe:iP VerticalSlide:iP Merge:iP WipeReverse:iP SlideReverse:iP ' +
    `VerticalWipeReverse:iP VerticalSlideReverse:iP ${stingers}`,
  preview: 'PreviewInput:i',
  program: 'ActiveInput:i QuickPlay:i',
  transport: 'Play:i Pause:i PlayPause:i Restart:i NextItem:i PreviousItem:i',
  recording: 'StartRecording StopRecording',
  streaming: 'StartStreaming StopStreaming',
  videolist: 'SelectVideoList:iP SelectIndex:iP NextItemVideoList:i PreviousItemVideoList:i',
  playlist: 'StartPlayList StopPlayList SelectPlayList:P NextPlayListEntry PreviousPlayListEntry',
  title:
    'StartCountdown:i StopCountdown:i PauseCountdown:i SuspendCountdown:i SetCountdown:iP ' +
    'ChangeCountdown:iP AdjustCountdown:iP NextTitlePreset:i PreviousTitlePreset:i',
  layer: 'LayerOn:iP LayerOff:iP',
  special: 'FadeToBlack Fullscreen SetText:iP SetImage:iP HTTPRequest:P SelectCategory:P',
  audio:
    'AudioOn:i AudioOff:i SetVolume:iP SetVolumeFade:iP AudioBusOn:iP AudioBusOff:iP Solo:i SoloOff:i',
  overlay: overlays,
};

const marked = (d: (typeof CATALOG)[number]) =>
  d.needsInput || d.hasParams
    ? `${d.id}:${d.needsInput ? 'i' : ''}${d.hasParams ? 'P' : ''}`
    : d.id;

describe('the function catalogue', () => {
  it('holds the 116 entries by category in the selector order, with their input and parameter marks', () => {
    expect(CATALOG).toHaveLength(116);
    expect(Object.keys(EXPECTED)).toEqual([...CATEGORIES]);
    const listed = CATEGORIES.map((c) => [
      c,
      CATALOG.filter((d) => d.category === c)
        .map(marked)
        .join(' '),
    ]);
    expect(Object.fromEntries(listed)).toEqual(EXPECTED);
    // Categories are contiguous: the selector groups them without repeating a caption.
    const order = CATALOG.map((d) => CATEGORIES.indexOf(d.category));
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it('stands for the vMix function of its id, but for the two list steps', () => {
    const renamed = CATALOG.filter((d) => d.api !== d.id).map((d) => [d.id, d.api]);
    expect(renamed).toEqual([
      ['NextItemVideoList', 'NextItem'],
      ['PreviousItemVideoList', 'PreviousItem'],
    ]);
  });

  it('lists the 26 transitions in order, spelt out where their id is not a name', () => {
    expect(TRANSITIONS).toHaveLength(26);
    expect(TRANSITIONS.slice(0, 5)).toEqual(['Cut', 'CutDirect', 'Fade', 'Zoom', 'Wipe']);
    expect(TRANSITIONS.at(-1)).toBe('Stinger8');
    expect(['CutDirect', 'Stinger3', 'CrossZoom'].map(transitionName)).toEqual([
      'Cut Direct',
      'Stinger 3',
      'CrossZoom',
    ]);
  });

  it('waits in playback after exactly the 34 functions that start a clip', () => {
    const names = [
      'Cut CutDirect Fade Zoom Wipe Merge Slide Fly CrossZoom FlyRotate Cube CubeZoom',
      'VerticalWipe VerticalSlide WipeReverse SlideReverse VerticalWipeReverse VerticalSlideReverse',
      'Stinger1 Stinger2 Stinger3 Stinger4 Stinger5 Stinger6 Stinger7 Stinger8',
      'ActiveInput QuickPlay PreviewInput Play Restart PlayPause SelectIndex SelectVideoList',
    ].flatMap((line) => line.split(' '));
    expect(names).toHaveLength(34);
    expect([...PLAYABLE_FUNCTIONS].sort()).toEqual(names.sort());
  });

  it('gives every entry an emoji in the selector', () => {
    expect(CATALOG.filter((d) => !optionEmoji(d.id)).map((d) => d.id)).toEqual([]);
    // Generated names keep to the first map: these have selector emoji only.
    expect(['SelectCategory', 'SetVolumeFade', 'MultiTransport'].map(functionEmoji)).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    expect(optionLabel({ id: 'SelectCategory', name: 'Switch Category' })).toBe(
      '🗂 Switch Category',
    );
    expect(optionLabel({ id: 'Unknown', name: 'Plain' })).toBe('Plain');
  });

  it.each([
    ['Cut', '✂️'],
    ['ActiveInput', '🔴'],
    ['LineBreak', '📄'],
    ['OverlayInput2In', '🔌'],
    ['OverlayInput3Out', '🔐'],
    ['OverlayInput4Off', '❌'],
    ['OverlayInput6In', '🎛️'],
    ['SetText', '🎛️'],
    ['SetVolumeFade', '🎛️'],
    ['SelectCategory', '🎛️'],
    [undefined, '🎛️'],
  ])('draws %s in a row as %s', (fn, icon) => {
    expect(rowIcon(fn)).toBe(icon);
  });

  it('numbers the overlay channels 1 to 8 with keycaps in generated names', () => {
    expect(functionEmoji('OverlayInput1In')).toBe('1️⃣');
    expect(functionEmoji('OverlayInput8Out')).toBe('8️⃣');
  });

  it('finds every name, description and group caption it looks up in all 20 dictionaries', () => {
    const keys = [
      ...CATALOG.flatMap((d) => [d.name, d.description]).flatMap((text) =>
        'key' in text ? [text.key] : [],
      ),
      ...CATEGORIES.map(categoryKey),
    ];
    // Transitions, stingers and overlay channels 5-8 carry fixed texts; the rest is looked up.
    expect(keys).toContain('vmixBuilder.commands.httpRequest');
    expect(keys).toContain('vmixBuilder.commands.overlayInput8Zoom');
    const missing = LANGUAGES.flatMap(({ code }) =>
      keys
        .filter((key) => {
          const tree = dictionaries[code];
          return translate({ [code]: tree }, code, key) === key;
        })
        .map((key) => `${code} ${key}`),
    );
    expect(missing).toEqual([]);
  });
});
