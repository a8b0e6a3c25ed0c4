import { afterEach, describe, expect, it } from 'vitest';
import { groupOverlayInputs } from '../../../catalog/inputKinds';
import type { ShowOverlay } from '../../../model/plan';
import { testInput } from '../../../testing/records';
import { categoryButtons, hasCategoryLabels, withCategoryLabel } from '../categories';
import { canToggleActive, overlayBadges, withChannelChange } from '../overlayRules';
import {
  CAM_NAMES_KEY,
  gridColumns,
  PRESET_KEY,
  readCameraNames,
  readPreset,
  replayKeyFor,
} from '../replayRules';

describe('the category switch', () => {
  it('lists the 7 standard categories and only the custom ones with a label', () => {
    const buttons = categoryButtons({ Red: ' Guests ', Custom3: 'Sponsors', Custom5: '   ' });
    expect(buttons.map((b) => [b.id, b.label, b.colour])).toEqual([
      ['All', 'All', '#6b7280'],
      ['Red', 'Guests', '#dc2626'],
      ['Green', 'Green', '#16a34a'],
      ['Orange', 'Orange', '#ea580c'],
      ['Purple', 'Purple', '#7c3aed'],
      ['Aqua', 'Aqua', '#0891b2'],
      ['Blue', 'Blue', '#2563eb'],
      ['Custom3', 'Sponsors', '#64748b'],
    ]);
  });

  it.each([
    ['sets a trimmed label', { Red: 'A' }, 'Blue', '  Music ', { Red: 'A', Blue: 'Music' }],
    ['removes a label cleared to blanks', { Red: 'A', Blue: 'B' }, 'Blue', '  ', { Red: 'A' }],
    ['removes an emptied label', { Custom1: 'X' }, 'Custom1', '', {}],
  ])('%s', (_what, labels, id, text, expected) => {
    expect(withCategoryLabel(labels, id, text)).toEqual(expected);
  });

  it.each([
    [undefined, false],
    [{}, false],
    [{ Custom16: ' ' }, false],
    [{ Custom16: 'Last' }, true],
  ])('counts %j as labelled: %s', (labels, lit) => {
    expect(hasCategoryLabels(labels)).toBe(lit);
  });
});

describe('the overlay channels', () => {
  it('writes all 8 channels back when one changes, keeping what the others hold', () => {
    const stored: ShowOverlay[] = [
      { channel: 2, active: true, mode: 'no_cue', inputKey: 'logo' },
      { channel: 5, active: false, mode: 'always', inputKey: 'clock' },
    ];
    const next = withChannelChange({ showOverlays: stored }, 5, { active: true });
    expect(next.showOverlays).toHaveLength(8);
    expect(next.showOverlays?.map((c) => c.channel)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(next.showOverlays?.[1]).toEqual(stored[0]);
    expect(next.showOverlays?.[4]).toEqual({ ...stored[1], active: true });
    expect(next.showOverlays?.[0]).toEqual({
      channel: 1,
      active: false,
      mode: 'always',
      inputKey: '',
    });
  });

  it.each([
    ['off without an input cannot be switched on', false, '', false],
    ['off with an input can be switched on', false, 'k', true],
    ['on with an input can be switched off', true, 'k', true],
    ['on after its input was cleared can still be switched off', true, '', true],
  ])('%s', (_what, active, inputKey, enabled) => {
    expect(canToggleActive({ channel: 1, active, mode: 'always', inputKey })).toBe(enabled);
  });

  it('badges the active channels that have an input, marking no_cue', () => {
    const badges = overlayBadges({
      showOverlays: [
        { channel: 1, active: true, mode: 'always', inputKey: 'a' },
        { channel: 3, active: true, mode: 'no_cue', inputKey: 'b' },
        { channel: 4, active: true, mode: 'always', inputKey: '' },
        { channel: 6, active: false, mode: 'always', inputKey: 'c' },
      ],
    });
    expect(badges).toEqual([
      { channel: 1, noCue: false },
      { channel: 3, noCue: true },
    ]);
  });

  it('groups the selector by kind with audio inputs set aside before classifying', () => {
    const inputs = [
      testInput({ key: 'mic', number: 1, type: 'Audio', title: 'Cam 2 Mic' }),
      testInput({ key: 'cam3', number: 7, type: 'Colour', title: 'Cam 3' }),
      testInput({ key: 'intro', number: 3, type: 'Blank', title: 'Graphics Intro' }),
      testInput({ key: 'song', number: 4, type: 'AudioFile', title: 'Song.mp3' }),
      testInput({ key: 'cam1', number: 2, type: 'Capture', title: 'Camera1' }),
      testInput({ key: 'deck', number: 5, type: 'PowerPoint', title: 'Deck' }),
      testInput({ key: 'misc', number: 6, type: 'Blank', title: 'Spare' }),
    ];
    expect(groupOverlayInputs(inputs).map((g) => [g.kind, g.inputs.map((i) => i.key)])).toEqual([
      ['cameras', ['cam1', 'cam3']],
      ['presentations', ['deck']],
      ['graphics', ['intro']],
      ['other', ['misc']],
    ]);
  });
});

describe('the replay panel settings', () => {
  afterEach(() => localStorage.clear());

  it.each([
    [null, 0],
    ['1', 1],
    ['2', 2],
    ['3', 0],
    ['-1', 0],
    ['long', 0],
  ])('reads the stored preset %j as %d', (stored, preset) => {
    if (stored !== null) localStorage.setItem(PRESET_KEY, stored);
    expect(readPreset()).toBe(preset);
  });

  it.each([
    [null, []],
    ['["Wide", "", 3, "Goal"]', ['Wide', '', '', 'Goal']],
    ['{"1": "Wide"}', []],
    ['not json', []],
  ])('reads the stored camera names %j', (stored, names) => {
    if (stored !== null) localStorage.setItem(CAM_NAMES_KEY, stored);
    expect(readCameraNames()).toEqual(names);
  });

  it.each([
    [4, 2],
    [8, 4],
  ])('lays %d cameras out in %d columns', (cameras, columns) => {
    expect(gridColumns(cameras)).toBe(columns);
  });
});

describe('the replay keys', () => {
  const press = (key: string, target: Element, init: KeyboardEventInit = {}) => {
    let action: ReturnType<typeof replayKeyFor> | undefined;
    const listener = (e: KeyboardEvent) => (action = replayKeyFor(e));
    document.addEventListener('keydown', listener);
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init }));
    document.removeEventListener('keydown', listener);
    return action;
  };
  const mount = (html: string) => {
    document.body.innerHTML = html;
    return document.body.firstElementChild!;
  };
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it.each([
    [',', { kind: 'replay', slot: 0 }],
    ['.', { kind: 'replay', slot: 1 }],
    ['/', { kind: 'replay', slot: 2 }],
    ['Escape', { kind: 'stop' }],
    ['r', null],
  ])('maps %j on the page', (key, action) => {
    expect(press(key, mount('<button>x</button>'))).toEqual(action);
  });

  it.each([
    ['a text field', '<input type="text" />'],
    ['a text area', '<textarea></textarea>'],
    ['a selector', '<select><option>1</option></select>'],
    ['an open dialog', '<div aria-modal="true"><button>ok</button></div>'],
  ])('leaves the keys to %s', (_what, html) => {
    const target = mount(html);
    const inner = target.querySelector('button') ?? target;
    expect(press(',', inner)).toBeNull();
  });

  it('takes no key pressed with Ctrl, Alt or Cmd', () => {
    const body = mount('<button>x</button>');
    for (const mod of ['ctrlKey', 'altKey', 'metaKey'])
      expect(press('.', body, { [mod]: true })).toBeNull();
  });

  // A held key would start the replay again each time the last one ended.
  it.each([',', '/', 'Escape'])('takes %j once while it is held', (key) => {
    const body = mount('<button>x</button>');
    expect(press(key, body)).not.toBeNull();
    expect(press(key, body, { repeat: true })).toBeNull();
  });
});
