// vMix functions as the UI names and draws them: the command builder's catalogue, the transition
// list, the emoji of generated names and option labels, and the icons of a row's buttons. Every
// list of functions in the UI comes from this module.

/** The catalogue's groups, in the order the builder's selector lists them. */
export const CATEGORIES = [
  'layout',
  'multi',
  'transition',
  'preview',
  'program',
  'transport',
  'recording',
  'streaming',
  'videolist',
  'playlist',
  'title',
  'layer',
  'special',
  'audio',
  'overlay',
] as const;

export type Category = (typeof CATEGORIES)[number];

/** A text of the catalogue: a dictionary key, or a text that is the same in every language. */
export type CatalogText = { key: string } | { fixed: string };

/** One catalogue entry, language-free: its texts are looked up when the builder opens. */
export interface CatalogDefinition {
  /** Stored as the command's `vmixCommand`. */
  id: string;
  category: Category;
  needsInput: boolean;
  /** The entry takes parameters (only some of them have a panel of controls). */
  hasParams: boolean;
  /** The vMix function the entry stands for. */
  api: string;
  name: CatalogText;
  description: CatalogText;
}

/** A catalogue entry with its texts in the current language. */
export interface CatalogEntry {
  id: string;
  name: string;
  needsInput: boolean;
  hasParams: boolean;
  description: string;
  category: Category;
  api: string;
}

const STINGERS = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => `Stinger${n}`);

// The transitions whose descriptions are the same English text in every dictionary, in the
// transition list's order after Cut, CutDirect, Fade, Zoom and Wipe.
const PLAIN_TRANSITIONS = [
  'Slide',
  'Fly',
  'CrossZoom',
  'FlyRotate',
  'Cube',
  'CubeZoom',
  'VerticalWipe',
  'VerticalSlide',
  'Merge',
  'WipeReverse',
  'SlideReverse',
  'VerticalWipeReverse',
  'VerticalSlideReverse',
];

/** "HTTPRequest" → "httpRequest", "OverlayInput1In" → "overlayInput1In": the dictionary's key. */
function lowerCamel(id: string): string {
  const acronym = /^[A-Z]{2,}(?=[A-Z][a-z])/.exec(id)?.[0];
  if (acronym) return acronym.toLowerCase() + id.slice(acronym.length);
  return id.charAt(0).toLowerCase() + id.slice(1);
}

const spaced = (id: string) => id.replace(/([a-z])([A-Z])/g, '$1 $2');

const commandKey = (id: string) => `vmixBuilder.commands.${lowerCamel(id)}`;

interface Flags {
  input?: boolean;
  params?: boolean;
  api?: string;
  name?: string;
  description?: string;
}

function entry(id: string, category: Category, flags: Flags = {}): CatalogDefinition {
  return {
    id,
    category,
    needsInput: flags.input ?? false,
    hasParams: flags.params ?? false,
    api: flags.api ?? id,
    name: flags.name !== undefined ? { fixed: flags.name } : { key: commandKey(id) },
    description:
      flags.description !== undefined
        ? { fixed: flags.description }
        : { key: `${commandKey(id)}Desc` },
  };
}

function transitionEntry(id: string): CatalogDefinition {
  const stinger = /^Stinger(\d)$/.exec(id)?.[1];
  const name = stinger ? `Stinger ${stinger}` : id === 'CutDirect' ? 'Cut Direct' : id;
  const description = stinger
    ? `Stinger transition ${stinger}`
    : PLAIN_TRANSITIONS.includes(id)
      ? `${spaced(id)} transition`
      : undefined;
  // Cut and Cut Direct take no duration; every other transition may carry one.
  const params = id !== 'Cut' && id !== 'CutDirect';
  return entry(id, 'transition', { input: true, params, name, description });
}

// Channels 5 to 8 came later than the dictionaries: their descriptions are fixed texts.
const LATE_OVERLAY_DESCRIPTIONS = (n: number) => [
  `Toggle Overlay ${n} On/Off`,
  `Overlay ${n} einblenden`,
  `Overlay ${n} ausblenden`,
  `Overlay ${n} sofort aus`,
  'PIP zu Fullscreen',
];

function overlayEntries(n: number): CatalogDefinition[] {
  const forms: Array<[string, boolean]> = [
    ['', true],
    ['In', true],
    ['Out', false],
    ['Off', false],
    ['Zoom', false],
  ];
  return forms.map(([suffix, input], i) =>
    entry(`OverlayInput${n}${suffix}`, 'overlay', {
      input,
      description: n >= 5 ? LATE_OVERLAY_DESCRIPTIONS(n)[i] : undefined,
    }),
  );
}

const IN = { input: true };
const IN_P = { input: true, params: true };
const P = { params: true };

/** The 116 entries, by category in the selector's order. */
export const CATALOG: readonly CatalogDefinition[] = [
  entry('TextLabel', 'layout'),
  entry('LineBreak', 'layout'),
  entry('MultiTransport', 'multi', IN),
  ...['Cut', 'CutDirect', 'Fade', 'Zoom', 'Wipe', ...PLAIN_TRANSITIONS, ...STINGERS].map(
    transitionEntry,
  ),
  entry('PreviewInput', 'preview', IN),
  entry('ActiveInput', 'program', IN),
  entry('QuickPlay', 'program', IN),
  ...['Play', 'Pause', 'PlayPause', 'Restart', 'NextItem', 'PreviousItem'].map((id) =>
    entry(id, 'transport', IN),
  ),
  entry('StartRecording', 'recording'),
  entry('StopRecording', 'recording'),
  entry('StartStreaming', 'streaming'),
  entry('StopStreaming', 'streaming'),
  entry('SelectVideoList', 'videolist', IN_P),
  entry('SelectIndex', 'videolist', IN_P),
  entry('NextItemVideoList', 'videolist', { input: true, api: 'NextItem' }),
  entry('PreviousItemVideoList', 'videolist', { input: true, api: 'PreviousItem' }),
  entry('StartPlayList', 'playlist'),
  entry('StopPlayList', 'playlist'),
  entry('SelectPlayList', 'playlist', P),
  entry('NextPlayListEntry', 'playlist'),
  entry('PreviousPlayListEntry', 'playlist'),
  entry('StartCountdown', 'title', IN),
  entry('StopCountdown', 'title', IN),
  entry('PauseCountdown', 'title', IN),
  entry('SuspendCountdown', 'title', IN),
  entry('SetCountdown', 'title', IN_P),
  entry('ChangeCountdown', 'title', IN_P),
  entry('AdjustCountdown', 'title', IN_P),
  entry('NextTitlePreset', 'title', IN),
  entry('PreviousTitlePreset', 'title', IN),
  entry('LayerOn', 'layer', IN_P),
  entry('LayerOff', 'layer', IN_P),
  entry('FadeToBlack', 'special'),
  entry('Fullscreen', 'special'),
  entry('SetText', 'special', IN_P),
  entry('SetImage', 'special', IN_P),
  entry('HTTPRequest', 'special', P),
  entry('SelectCategory', 'special', P),
  entry('AudioOn', 'audio', IN),
  entry('AudioOff', 'audio', IN),
  entry('SetVolume', 'audio', IN_P),
  entry('SetVolumeFade', 'audio', IN_P),
  entry('AudioBusOn', 'audio', IN_P),
  entry('AudioBusOff', 'audio', IN_P),
  entry('Solo', 'audio', IN),
  entry('SoloOff', 'audio', IN),
  ...[1, 2, 3, 4, 5, 6, 7, 8].flatMap(overlayEntries),
];

const BY_ID = new Map(CATALOG.map((definition) => [definition.id, definition]));

/** The catalogue entry of a function id, or undefined. */
export const catalogDefinition = (id: string | undefined): CatalogDefinition | undefined =>
  BY_ID.get(id ?? '');

/** The ids of one category, in catalogue order. */
export const functionsOf = (category: Category): string[] =>
  CATALOG.filter((definition) => definition.category === category).map((d) => d.id);

/** A catalogue text in the language of `t`. */
export function catalogText(text: CatalogText, t: (key: string) => string): string {
  return 'fixed' in text ? text.fixed : t(text.key);
}

/** The catalogue with its names and descriptions in the language of `t`. */
export function catalogue(t: (key: string) => string): CatalogEntry[] {
  return CATALOG.map((definition) => ({
    id: definition.id,
    name: catalogText(definition.name, t),
    needsInput: definition.needsInput,
    hasParams: definition.hasParams,
    description: catalogText(definition.description, t),
    category: definition.category,
    api: definition.api,
  }));
}

/** The dictionary key of a category's caption. */
export const categoryKey = (category: Category): string => `vmixBuilder.categories.${category}`;

/** The 26 transitions, in the order of every transition selector. */
export const TRANSITIONS: readonly string[] = functionsOf('transition');

const TRANSITION_SET = new Set(TRANSITIONS);

export const isTransition = (fn: string | undefined): boolean => TRANSITION_SET.has(fn ?? '');

/** A transition's name in selectors: its id, "Cut Direct" and "Stinger <n>" spelt out. */
export function transitionName(id: string): string {
  const name = catalogDefinition(id)?.name;
  return name && 'fixed' in name ? name.fixed : id;
}

/** The list forms: they act on video-list inputs only. */
export const VIDEO_LIST_FUNCTIONS: ReadonlySet<string> = new Set(functionsOf('videolist'));

/**
 * Functions older plans may hold that vMix does not have, each with the function sent in its
 * place. vMix has no Stop for an input (it answers 500); Pause holds the clip where it is.
 */
export const RETIRED_FUNCTIONS: ReadonlyMap<string, string> = new Map([['Stop', 'Pause']]);

/** The seven functions of a transport group, in the order they are made. */
export const MULTI_TRANSPORT_FUNCTIONS: readonly string[] = [
  'PreviewInput',
  'Cut',
  'Restart',
  'NextItem',
  'PreviousItem',
  'Play',
  'Pause',
];

/**
 * Functions that take an input to air, and so have its audio handled, besides the transitions
 * (a list selection counts only with a transition of its own).
 */
export const ON_AIR_FUNCTIONS: ReadonlySet<string> = new Set([
  'ActiveInput',
  'QuickPlay',
  'SelectVideoList',
]);

/** Functions whose cue plays for a length: the timeline sums these into the cue's length. */
export const TIMED_FUNCTIONS: ReadonlySet<string> = new Set([
  ...TRANSITIONS,
  'ActiveInput',
  'QuickPlay',
  'SelectIndex',
  'SelectVideoList',
]);

/**
 * Functions after which auto-playback waits for the clip they started: the transitions, program
 * and preview, the transport functions that start a clip and the list selections.
 */
export const PLAYABLE_FUNCTIONS: ReadonlySet<string> = new Set([
  ...TRANSITIONS,
  'ActiveInput',
  'QuickPlay',
  'PreviewInput',
  'Play',
  'Restart',
  'PlayPause',
  'SelectIndex',
  'SelectVideoList',
]);

/** vMix's audio buses: Master and the auxiliary buses A to G. */
export const AUDIO_BUSES: ReadonlyArray<{ id: string; label: string }> = [
  { id: 'M', label: 'M (Master)' },
  ...['A', 'B', 'C', 'D', 'E', 'F', 'G'].map((b) => ({ id: b, label: `Bus ${b}` })),
];

const KEYCAPS = ['1️⃣', '2️⃣', '3️⃣', '4️⃣', '5️⃣', '6️⃣', '7️⃣', '8️⃣'];

function buildEmojiMap(): Map<string, string> {
  const map = new Map<string, string>(
    Object.entries({
      Cut: '✂️',
      CutDirect: '⚡',
      Fade: '🌅',
      Wipe: '〰️',
      Zoom: '🔍',
      Slide: '➡️',
      Fly: '🦅',
      CrossZoom: '🔍',
      FlyRotate: '🔄',
      Cube: '📦',
      CubeZoom: '📦',
      VerticalWipe: '⬇️',
      VerticalSlide: '⬇️',
      Merge: '🔀',
      WipeReverse: '〰️',
      SlideReverse: '⬅️',
      VerticalWipeReverse: '⬆️',
      VerticalSlideReverse: '⬆️',
      SelectIndex: '🎞️',
      SelectVideoList: '📼',
      NextItemVideoList: '⏭️',
      PreviousItemVideoList: '⏮️',
      HTTPRequest: '🌐',
      Play: '▶️',
      Continue: '▶️',
      Pause: '⏸️',
      PlayPause: '⏯️',
      // Offered no more (see RETIRED_FUNCTIONS); an older plan's Stop button keeps its icon.
      Stop: '⏹️',
      NextItem: '⏭️',
      Next: '⏭️',
      PreviousItem: '⏮️',
      Previous: '⏮️',
      Restart: '🔄',
      PreviewInput: '👁️',
      ActiveInput: '📺',
      QuickPlay: '⚡',
      AudioOn: '🔊',
      SetVolume: '🔊',
      AudioOff: '🔇',
      StartRecording: '⏺️',
      StopRecording: '⏹️',
      StartStreaming: '📡',
      StopStreaming: '📵',
      StartCountdown: '⏱️▶️',
      StopCountdown: '⏱️⏹️',
      PauseCountdown: '⏱️⏸️',
      SuspendCountdown: '⏱️⏸️',
      SetCountdown: '⏱️🔧',
      ChangeCountdown: '⏱️🔄',
      AdjustCountdown: '⏱️➕',
      NextTitlePreset: '⏭️',
      PreviousTitlePreset: '⏮️',
      StartPlayList: '📋▶️',
      StopPlayList: '📋⏹️',
      SelectPlayList: '📋✏️',
      NextPlayListEntry: '📋⏭️',
      PreviousPlayListEntry: '📋⏮️',
      LayerOn: '📂',
      LayerOff: '📁',
      FadeToBlack: '⚫',
      Fullscreen: '🖥️',
      SetText: '📝',
      SetImage: '🖼️',
      LineBreak: '📏',
      TextLabel: '🔤',
    }),
  );
  for (const stinger of STINGERS) map.set(stinger, '⭐');
  for (let n = 1; n <= 8; n++) {
    map.set(`OverlayInput${n}`, '🔲');
    map.set(`OverlayInput${n}In`, KEYCAPS[n - 1] ?? '');
    map.set(`OverlayInput${n}Out`, KEYCAPS[n - 1] ?? '');
    map.set(`OverlayInput${n}Off`, '❌');
    map.set(`OverlayInput${n}Zoom`, '🔎');
  }
  return map;
}

const FUNCTION_EMOJI = buildEmojiMap();

// The selector's own emoji for the entries that generated names do not prefix.
const OPTION_ONLY_EMOJI = new Map<string, string>(
  Object.entries({
    SelectCategory: '🗂',
    MultiTransport: '🎛️',
    SetVolumeFade: '🔉',
    AudioBusOn: '🎚️',
    AudioBusOff: '🎚️',
    Solo: '🎧',
    SoloOff: '🎧',
  }),
);

/** The emoji that prefixes generated names of a function, or undefined. */
export function functionEmoji(fn: string | undefined): string | undefined {
  return FUNCTION_EMOJI.get(fn ?? '');
}

/** The emoji of a function in a selector: the function's, else the selector's own, else none. */
export function optionEmoji(fn: string | undefined): string | undefined {
  return FUNCTION_EMOJI.get(fn ?? '') ?? OPTION_ONLY_EMOJI.get(fn ?? '');
}

/** A catalogue entry in a selector: "<emoji> <name>", or the name alone without an emoji. */
export function optionLabel(entry: Pick<CatalogEntry, 'id' | 'name'>): string {
  const emoji = optionEmoji(entry.id);
  return emoji ? `${emoji} ${entry.name}` : entry.name;
}

/**
 * The icon of a command button in a timeline row: the function's emoji with a few of its own
 * (program 🔴, overlay in 🔌 and out 🔐, line break 📄); overlay channels 5-8, text and image
 * functions and everything the map lacks show 🎛️.
 */
export function rowIcon(fn: string | undefined): string {
  const name = fn ?? '';
  if (name === 'ActiveInput') return '🔴';
  if (name === 'LineBreak') return '📄';
  if (name === 'SetText' || name === 'SetImage') return '🎛️';
  const overlay = /^OverlayInput(\d)(In|Out)?/.exec(name);
  if (overlay) {
    const channel = Number(overlay[1]);
    if (channel >= 5) return '🎛️';
    if (overlay[2] === 'In') return '🔌';
    if (overlay[2] === 'Out') return '🔐';
  }
  return FUNCTION_EMOJI.get(name) ?? '🎛️';
}
