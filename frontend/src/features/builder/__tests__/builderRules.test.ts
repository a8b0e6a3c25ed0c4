import { describe, expect, it } from 'vitest';
import { catalogue, categoryKey, type CatalogEntry } from '../../../catalog/functions';
import { makeI18n } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { VmixInput } from '../../../model/vmix';
import { testInput } from '../../../testing/records';
import {
  apiCallFor,
  audioDefaults,
  buildCommand,
  buildLayoutItem,
  buildTransportGroup,
  initialParams,
  onInputChosen,
  refusal,
  storedParams,
  type AudioOptions,
  type Params,
} from '../builderRules';
import { filterEntries } from '../functionFilter';
import { buildTextLink } from '../textLinkRules';

const { t } = makeI18n('EN');
const entries = catalogue(t);
const entry = (id: string): CatalogEntry => {
  const found = entries.find((e) => e.id === id);
  if (!found) throw new Error(`no entry ${id}`);
  return found;
};

const NOW = Date.UTC(2026, 11, 1, 20, 15, 0);
const settings = (fields: Partial<Config> = {}): Config =>
  ({
    default_image_duration: 5,
    default_drag_transition: 'Cut',
    audio_fade_enabled: false,
    audio_fade_volume: 100,
    audio_fade_duration: 1000,
    audio_bus_enabled: false,
    audio_bus_default: 'M',
    ...fields,
  }) as Config;
const audioOn = settings({
  audio_fade_enabled: true,
  audio_fade_volume: 80,
  audio_fade_duration: 1500,
  audio_bus_enabled: true,
  audio_bus_default: 'A',
});

const clip = testInput({ key: 'K', number: 3, title: 'Opener', duration: 60_000 });
const still = testInput({ key: 'S', number: 4, type: 'Image', title: 'Logo', duration: 500 });
const list = testInput({
  key: 'L',
  number: 7,
  type: 'VideoList',
  title: 'Clips',
  selectedIndex: 3,
  items: [
    { index: 1, name: 'Intro', source: 'intro.mp4', duration: 10_000 },
    { index: 2, name: 'Middle', source: 'middle.mp4' },
    { index: 3, name: 'Outro', source: 'outro.mp4', selected: true },
  ],
});

/** The form's road to a command: pick, choose the input, enter params, tick audio boxes. */
function create(
  id: string,
  options: {
    input?: VmixInput;
    params?: Params;
    config?: Config;
    audio?: (preset: AudioOptions) => AudioOptions;
  } = {},
) {
  const config = options.config ?? settings();
  const picked = entry(id);
  let params = initialParams(id);
  let name = picked.name;
  if (options.input) ({ name, params } = onInputChosen(picked, options.input, params, t));
  params = { ...params, ...options.params };
  const preset = audioDefaults(config);
  const audio = options.audio ? options.audio(preset) : preset;
  const value = options.input?.key ?? '';
  return buildCommand(
    { entry: picked, input: options.input, value, params, name, audio },
    { config, now: NOW, thumbnail: 'data:image/jpeg;base64,AA' },
  );
}

describe('a created command', () => {
  it('carries every field of the record', () => {
    expect(create('Fade', { input: clip, params: { Duration: '2000' } })).toEqual({
      id: `cmd_${NOW}`,
      name: 'Fade: Opener',
      vmixCommand: 'Fade',
      vmixInput: 'K',
      vmixInputData: clip,
      params: { Duration: '2000' },
      description: 'Fades to the input',
      category: 'transition',
      apiCall: 'Function=Fade&Input=K&Duration=2000',
      created: '2026-12-01T20:15:00.000Z',
      thumbnail: 'data:image/jpeg;base64,AA',
      inputTitle: 'Opener',
      inputKey: 'K',
      savedDurationMs: 60_000,
    });
  });

  it.each([
    {
      what: 'a Fade follows the ticked boxes with the settings values',
      id: 'Fade',
      config: audioOn,
      audio: (a: AudioOptions) => a,
      fade: { enabled: true, volume: 80, duration: 1500 },
      bus: { enabled: true, value: 'A' },
    },
    {
      what: 'a Cut with both boxes cleared switches the settings off',
      id: 'Cut',
      config: audioOn,
      audio: (a: AudioOptions) => ({ ...a, fadeOn: false, busOn: false }),
      fade: { enabled: false },
      bus: { enabled: false },
    },
    {
      what: 'a preview with a box ticked against the settings keeps its own values',
      id: 'PreviewInput',
      config: settings(),
      audio: (a: AudioOptions) => ({ ...a, fadeOn: true, volume: 0, durationMs: 300 }),
      fade: { enabled: true, volume: 0, duration: 300 },
      bus: undefined,
    },
    {
      what: 'a fraction typed for the fade is stored whole, as the plan file keeps it',
      id: 'Fade',
      config: settings(),
      audio: (a: AudioOptions) => ({ ...a, fadeOn: true, volume: 79.6, durationMs: 1250.4 }),
      fade: { enabled: true, volume: 80, duration: 1250 },
      bus: undefined,
    },
    {
      what: 'a Cut with the settings off and the boxes untouched follows the settings',
      id: 'Cut',
      config: settings(),
      audio: (a: AudioOptions) => a,
      fade: undefined,
      bus: undefined,
    },
    {
      what: 'a volume change carries no audio options at all',
      id: 'SetVolume',
      config: audioOn,
      audio: (a: AudioOptions) => a,
      fade: undefined,
      bus: undefined,
    },
  ])('audio: $what', ({ id, config, audio, fade, bus }) => {
    const command = create(id, { input: clip, config, audio });
    expect(command.audioFade).toEqual(fade);
    expect(command.audioBus).toEqual(bus);
    expect('audioFade' in command).toBe(fade !== undefined);
  });

  it.each([
    ['a clip plays for its own time', clip, 5, 60_000],
    ['a still plays for the default image time', still, 5, 5_000],
    ['a still with a zero default plays for nothing', still, 0, 0],
    ['no input counts as a still', undefined, 7, 7_000],
    [
      'the replay input plays for a still, not for its recording',
      testInput({ key: 'P', type: 'Replay', title: 'Replay - A', duration: 60_000 }),
      5,
      5_000,
    ],
  ])('duration: %s', (_what, input, seconds, ms) => {
    const id = input ? 'Cut' : 'StartRecording';
    const command = create(id, { input, config: settings({ default_image_duration: seconds }) });
    expect(command.savedDurationMs).toBe(ms);
  });

  // vMix reports a list's duration for the item it has selected; the item chosen plays for its own.
  const reel = testInput({
    key: 'R',
    type: 'VideoList',
    title: 'Reel',
    duration: 65_000,
    selectedIndex: 2,
    items: [
      { index: 1, name: 'Short', source: 'short.mp4', duration: 10_000 },
      { index: 2, name: 'Long', source: 'long.mp4', selected: true },
      { index: 3, name: 'Unmeasured', source: 'other.mp4' },
    ],
  });
  it.each([
    ['the item chosen, not the one vMix has selected', '1', 10_000],
    ['the selected item without a length of its own: the list duration vMix reports', '2', 65_000],
    ['another item of unknown length: the default image time', '3', 5_000],
  ])('list item duration: %s', (_what, item, ms) => {
    const command = create('SelectIndex', { input: reel, params: { Value: item } });
    expect(command.params?.Value).toBe(item);
    expect(command.savedDurationMs).toBe(ms);
  });

  it.each([
    {
      what: 'SetVolume untouched stores the slider default',
      id: 'SetVolume',
      input: clip,
      config: settings(),
      params: {},
      stored: { Value: '50' },
      apiCall: 'Function=SetVolume&Input=K&Value=50',
    },
    {
      what: 'a volume fade goes out as vMix reads it, "<volume>,<ms>"',
      id: 'SetVolumeFade',
      input: clip,
      config: audioOn,
      params: {},
      stored: { Value: '80,1500' },
      apiCall: 'Function=SetVolumeFade&Input=K&Value=80%2C1500',
    },
    {
      what: 'a bus switch takes the default bus',
      id: 'AudioBusOn',
      input: clip,
      config: audioOn,
      params: {},
      stored: { Value: 'A' },
      apiCall: 'Function=AudioBusOn&Input=K&Value=A',
    },
    {
      what: 'a list goes on air with the drag transition',
      id: 'SelectVideoList',
      input: list,
      config: settings({ default_drag_transition: 'Fade' }),
      params: {},
      stored: { Transition: 'Fade' },
      apiCall: 'Function=Fade&Input=L',
    },
    {
      what: 'a list takes Cut when the drag default is a preview, no transition',
      id: 'SelectVideoList',
      input: list,
      config: settings({ default_drag_transition: 'PreviewInput' }),
      params: {},
      stored: { Transition: 'Cut' },
      apiCall: 'Function=Cut&Input=L',
    },
    {
      what: 'the list step forward is vMix NextItem',
      id: 'NextItemVideoList',
      input: list,
      config: settings(),
      params: {},
      stored: {},
      apiCall: 'Function=NextItem&Input=L',
    },
    {
      what: 'a category switch starts at All',
      id: 'SelectCategory',
      input: undefined,
      config: settings(),
      params: {},
      stored: { Value: 'All' },
      apiCall: 'Function=SelectCategory&Value=All',
    },
    {
      what: 'text values are URL-encoded, in vMix order',
      id: 'SetText',
      input: clip,
      config: settings(),
      params: { Value: 'Tor! 1:0 & mehr', SelectedName: 'Headline.Text' },
      stored: { SelectedName: 'Headline.Text', Value: 'Tor! 1:0 & mehr' },
      apiCall:
        'Function=SetText&Input=K&SelectedName=Headline.Text&Value=Tor!%201%3A0%20%26%20mehr',
    },
    {
      what: 'a cleared duration is not stored',
      id: 'Zoom',
      input: clip,
      config: settings(),
      params: { Duration: '' },
      stored: {},
      apiCall: 'Function=Zoom&Input=K',
    },
    {
      what: 'a GET request keeps no body and calls its URL',
      id: 'HTTPRequest',
      input: undefined,
      config: settings(),
      params: { Url: 'https://led.local/scene?id=2&fade=1', Body: '{"a":1}' },
      stored: { Url: 'https://led.local/scene?id=2&fade=1', Method: 'GET' },
      apiCall: 'https://led.local/scene?id=2&fade=1',
    },
    {
      what: 'a POST request keeps its body and types it as JSON',
      id: 'HTTPRequest',
      input: undefined,
      config: settings(),
      params: { Url: 'https://led.local/api', Method: 'POST', Body: '{\n  "a": 1\n}' },
      stored: {
        Url: 'https://led.local/api',
        Method: 'POST',
        Body: '{\n  "a": 1\n}',
        ContentType: 'application/json',
      },
      apiCall: 'https://led.local/api',
    },
  ])('parameters: $what', ({ id, input, config, params, stored, apiCall }) => {
    const command = create(id, { input, config, params: params as Params });
    expect(command.params).toEqual(stored);
    expect(Object.keys(command.params ?? {})).toEqual(Object.keys(stored));
    expect(command.apiCall).toBe(apiCall);
  });

  it('starts SelectIndex at the item vMix has selected and names the button after it', () => {
    const command = create('SelectIndex', { input: list, params: { Transition: 'Fade' } });
    expect(command.name).toBe('▶ Outro · Clips');
    expect(command.params).toEqual({ Value: '3', Transition: 'Fade' });
    expect(command.apiCall.startsWith('Function=SelectIndex&Input=L&')).toBe(true);
    expect(command.apiCall.split('&')).toEqual(
      expect.arrayContaining(['Value=3', 'Transition=Fade']),
    );
    const unknownItems = onInputChosen(
      entry('SelectIndex'),
      { ...list, items: [], selectedIndex: 0 },
      {},
      t,
    );
    expect(unknownItems).toEqual({ name: '▶ Item 1 · Clips', params: { Value: '1' } });
  });

  it('previews what vMix gets: an unknown input by its value, a group as its seven calls', () => {
    expect(apiCallFor(entry('Cut'), {}, '12', undefined)).toBe('Function=Cut&Input=12');
    expect(apiCallFor(entry('LineBreak'), {}, '', undefined)).toBe('LineBreak');
    expect(apiCallFor(entry('MultiTransport'), {}, 'K', clip).split('\n')).toEqual([
      'Function=PreviewInput&Input=K',
      'Function=Cut&Input=K',
      'Function=Restart&Input=K',
      'Function=NextItem&Input=K',
      'Function=PreviousItem&Input=K',
      'Function=Play&Input=K',
      'Function=Pause&Input=K',
    ]);
    expect(storedParams('Fade', { Duration: ' 900 ' }, settings())).toEqual({ Duration: '900' });
  });
});

describe('layout items and transport groups', () => {
  it.each([
    ['TextLabel', '  ', { id: `textlabel_${NOW}`, name: 'Text Label', isTextLabel: true }],
    ['TextLabel', ' Block B ', { id: `textlabel_${NOW}`, name: 'Block B', isTextLabel: true }],
    ['LineBreak', '', { id: `linebreak_${NOW}`, name: '', isLineBreak: true }],
  ])('%s named "%s"', (id, name, expected) => {
    const item = buildLayoutItem(entry(id), name, NOW, 'Text Label');
    expect(item).toMatchObject({
      ...expected,
      vmixCommand: id,
      vmixInput: '',
      params: {},
      category: 'layout',
      apiCall: id,
      created: '2026-12-01T20:15:00.000Z',
    });
    expect(item.description).toBe(entry(id).description);
  });

  it('makes seven buttons for one input, in order, all playing for its time', () => {
    const group = buildTransportGroup(
      clip,
      'K',
      { config: settings(), now: NOW, thumbnail: undefined },
      {
        label: (fn) =>
          ({ PreviewInput: 'Preview', NextItem: 'Next', PreviousItem: 'Previous' })[fn] ?? fn,
        description: (fn) => entry(fn).description,
      },
    );
    expect(group.map((c) => [c.id, c.name, c.apiCall])).toEqual([
      [`multi_previewinput_3_${NOW}_0`, '👁️ Preview', 'Function=PreviewInput&Input=K'],
      [`multi_cut_3_${NOW}_1`, '✂️ Cut', 'Function=Cut&Input=K'],
      [`multi_restart_3_${NOW}_2`, '🔄 Restart', 'Function=Restart&Input=K'],
      [`multi_nextitem_3_${NOW}_3`, '⏭️ Next', 'Function=NextItem&Input=K'],
      [`multi_previousitem_3_${NOW}_4`, '⏮️ Previous', 'Function=PreviousItem&Input=K'],
      [`multi_play_3_${NOW}_5`, '▶️ Play', 'Function=Play&Input=K'],
      [`multi_pause_3_${NOW}_6`, '⏸️ Pause', 'Function=Pause&Input=K'],
    ]);
    for (const command of group) {
      expect(command).toMatchObject({
        vmixInput: 'K',
        category: 'transport',
        isMultiTransport: true,
        type: 'vmix',
        inputKey: 'K',
        inputTitle: 'Opener',
        inputData: clip,
        savedDurationMs: 60_000,
      });
      expect(command.multiTransportIcon).toBe(command.name.split(' ')[0]);
    }
    expect(group[0]?.description).toBe('Puts the input into preview - Opener');
  });
});

describe('refusals', () => {
  it.each([
    ['no entry', undefined, undefined, {}, 'Cut: x', 'vmixBuilder.errors.selectCommand'],
    ['no input for a Cut', 'Cut', undefined, {}, 'Cut', 'vmixBuilder.errors.selectInput'],
    ['no input for a group', 'MultiTransport', undefined, {}, '', 'vmixBuilder.errors.selectInput'],
    [
      'a request without URL',
      'HTTPRequest',
      undefined,
      { Url: ' ' },
      'LED',
      'vmixBuilder.errors.enterUrl',
    ],
    ['a blank name', 'Cut', clip, {}, '   ', 'vmixBuilder.errors.enterName'],
    ['nothing for a nameless line break', 'LineBreak', undefined, {}, '', null],
    ['nothing for a group, named by the builder', 'MultiTransport', clip, {}, '', null],
  ])('%s', (_what, id, input, params, name, key) => {
    expect(refusal({ entry: id ? entry(id) : undefined, input, params, name })).toBe(key);
  });
});

describe('text links', () => {
  it.each([
    {
      effect: 'Fade',
      input: clip,
      fields: {
        vmixInput: 'K',
        vmixInputData: clip,
        params: { Duration: '1000' },
        description: 'Fade to Opener',
        apiCall: 'Function=Fade&Input=K',
        needsInput: true,
      },
    },
    {
      effect: 'StartRecording',
      input: clip,
      fields: {
        vmixInput: '',
        vmixInputData: undefined,
        params: {},
        description: 'StartRecording',
        apiCall: 'Function=StartRecording',
        needsInput: false,
      },
    },
  ])('$effect makes a clickable piece of text', ({ effect, input, fields }) => {
    expect(buildTextLink(' Goal! ', effect, input, NOW)).toEqual({
      id: `textlink_${NOW}`,
      name: 'Goal!',
      vmixCommand: effect,
      category: 'textlink',
      created: '2026-12-01T20:15:00.000Z',
      isTextLink: true,
      ...fields,
    });
  });
});

describe('the function filter', () => {
  const ids = (language: string, text: string) => {
    const i18n = makeI18n(language);
    return filterEntries(catalogue(i18n.t), (c) => i18n.t(categoryKey(c)), text).map((e) => e.id);
  };

  it.each([
    ['EN', 'fade', ['Fade', 'FadeToBlack', 'SetVolumeFade']],
    ['EN', 'overlay 2 off', ['OverlayInput2Out', 'OverlayInput2Off']],
    ['EN', 'cutdirect', ['CutDirect']],
    ['EN', 'STREAM', ['StartStreaming', 'StopStreaming']],
    ['DE', 'ubergange stinger 8', ['Stinger8']],
    ['DE', 'lautstärke', ['SetVolume', 'SetVolumeFade']],
    ['EN', 'no such thing', []],
  ])('in %s, "%s" leaves %j', (language, text, expected) => {
    expect(ids(language, text)).toEqual(expected);
  });

  it('leaves the whole catalogue for an empty filter', () => {
    expect(ids('EN', '  ')).toHaveLength(entries.length);
  });
});
