// The command builder's rules: parameter defaults, names, the API call and the records it makes.
// Pure: the time, the settings and the texts come in.
import {
  type CatalogEntry,
  functionEmoji,
  isTransition,
  MULTI_TRANSPORT_FUNCTIONS,
} from '../../catalog/functions';
import { inputValue, playKind } from '../../catalog/inputKinds';
import type { Config } from '../../model/config';
import type { VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { listItemMs } from '../../plan/commandEdits';

export type Params = Record<string, string>;
type Translate = (key: string, values?: Record<string, string | number>) => string;

export const HTTP_METHODS = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD'] as const;
/** Methods that carry a body (and its content type). */
export const BODY_METHODS: ReadonlySet<string> = new Set(['POST', 'PUT', 'PATCH']);

/** The transitions whose duration the builder offers to set. */
export const DURATION_TRANSITIONS: ReadonlySet<string> = new Set(['Fade', 'Zoom', 'Wipe', 'Merge']);

/** Categories whose commands take an input to air or preview: they carry audio options. */
const AUDIO_CATEGORIES: ReadonlySet<string> = new Set(['transition', 'preview', 'program']);

// The order of the parameters in an API call, after Function and Input (vMix's own order).
const PARAM_ORDER = [
  'SelectedName',
  'Value',
  'Duration',
  'Transition',
  'Url',
  'Method',
  'Body',
  'ContentType',
];

/** A number from the settings, else the default (a missing value is not a 0). */
const numberOr = (value: unknown, fallback: number): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

/** The transition a list goes on air with unless chosen: the drag default when it is one. */
export function defaultTransition(config: Config): string {
  const chosen = config.default_drag_transition;
  return isTransition(chosen) ? chosen : 'Cut';
}

export interface AudioOptions {
  fadeOn: boolean;
  volume: number;
  durationMs: number;
  busOn: boolean;
  bus: string;
}

/** The audio section as the settings preset it. */
export function audioDefaults(config: Config): AudioOptions {
  return {
    fadeOn: config.audio_fade_enabled === true,
    volume: numberOr(config.audio_fade_volume, 100),
    durationMs: numberOr(config.audio_fade_duration, 1000),
    busOn: config.audio_bus_enabled === true,
    bus: config.audio_bus_default || 'M',
  };
}

/** The audio section is offered for commands that take an input to air or preview. */
export const hasAudioOptions = (entry: CatalogEntry | undefined, input: VmixInput | undefined) =>
  !!entry && !!input && AUDIO_CATEGORIES.has(entry.category);

/** The parameters an entry starts with when it is picked. */
export const initialParams = (id: string): Params =>
  id === 'SelectCategory' ? { Value: 'All' } : {};

/** What a parameter control shows while the operator has not touched it. */
function paramDefaults(id: string, config: Config): Params {
  switch (id) {
    case 'SetVolume':
      return { Value: '50' };
    case 'SetVolumeFade':
      return {
        Value: String(numberOr(config.audio_fade_volume, 100)),
        Duration: String(numberOr(config.audio_fade_duration, 1000)),
      };
    case 'AudioBusOn':
    case 'AudioBusOff':
      return { Value: config.audio_bus_default || 'M' };
    case 'HTTPRequest':
      return { Method: 'GET' };
    case 'SelectVideoList':
      return { Transition: defaultTransition(config) };
    case 'SelectCategory':
      return { Value: 'All' };
    case 'LayerOn':
    case 'LayerOff':
      return { Value: '1' };
    default:
      return {};
  }
}

/** The values the parameter controls show: the defaults, overridden by what was entered. */
export function shownParams(id: string, params: Params, config: Config): Params {
  const shown = { ...paramDefaults(id, config), ...params };
  if (id === 'HTTPRequest' && BODY_METHODS.has(shown.Method ?? ''))
    shown.ContentType = params.ContentType ?? 'application/json';
  return shown;
}

/**
 * The parameters stored with the command: what the controls show, without empty values, in
 * vMix's order. A request without a body method keeps no body. A volume fade goes to vMix as
 * one value "<volume>,<ms>", the only form vMix's SetVolumeFade reads.
 */
export function storedParams(id: string, params: Params, config: Config): Params {
  const shown = shownParams(id, params, config);
  if (id === 'HTTPRequest' && !BODY_METHODS.has(shown.Method ?? '')) {
    delete shown.Body;
    delete shown.ContentType;
  }
  if (id === 'SetVolumeFade') {
    const preset = paramDefaults(id, config);
    shown.Value = `${shown.Value || preset.Value},${shown.Duration || preset.Duration}`;
    delete shown.Duration;
  }
  const keys = Object.keys(shown).sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
  const stored: Params = {};
  for (const key of keys) {
    const value = shown[key]?.trim() ?? '';
    if (value !== '') stored[key] = key === 'Body' ? (shown[key] ?? '') : value;
  }
  return stored;
}

function rank(key: string): number {
  const index = PARAM_ORDER.indexOf(key);
  return index < 0 ? PARAM_ORDER.length : index;
}

/** The key the API call names an input by: the known input's key, else the value as chosen. */
const callInput = (value: string, input: VmixInput | undefined) => input?.key || value;

/** The API call a command makes, as the preview shows it and the command stores it. */
export function apiCallFor(
  entry: Pick<CatalogEntry, 'id' | 'api'>,
  params: Params,
  value: string,
  input: VmixInput | undefined,
): string {
  const inputPart = value ? `&Input=${callInput(value, input)}` : '';
  switch (entry.id) {
    case 'TextLabel':
    case 'LineBreak':
      return entry.id;
    case 'MultiTransport':
      // The group sends nothing itself: show the calls of the seven buttons it makes.
      return MULTI_TRANSPORT_FUNCTIONS.map((fn) => `Function=${fn}${inputPart}`).join('\n');
    case 'HTTPRequest':
      return params.Url ?? '';
    case 'SelectVideoList':
      return `Function=${params.Transition || 'Cut'}${inputPart}`;
    case 'NextItemVideoList':
    case 'PreviousItemVideoList':
      return `Function=${entry.api}${inputPart}`;
  }
  const rest = Object.entries(params)
    .filter(([, v]) => v !== '')
    .map(([k, v]) => `&${k}=${encodeURIComponent(v)}`)
    .join('');
  return `Function=${entry.id}${inputPart}${rest}`;
}

/** The item SelectIndex starts at: the one vMix has selected, else the first. */
export const initialItem = (input: VmixInput): number =>
  (input.selectedIndex ?? 0) > 0 ? (input.selectedIndex ?? 1) : 1;

/** "▶ <item name> · <list title>", the item named "Item <n>" when the list's items are unknown. */
export function listItemName(input: VmixInput, index: number, t: Translate): string {
  const item = input.items?.find((i) => i.index === index);
  return `▶ ${item?.name || t('vmixBuilder.itemFallback', { n: index })} · ${input.title}`;
}

/**
 * The button name and parameters once an input is chosen: SelectIndex starts at vMix's selected
 * item and is named after it; a transport group after its input; any other entry
 * "<entry name>: <title>".
 */
export function onInputChosen(
  entry: CatalogEntry,
  input: VmixInput,
  params: Params,
  t: Translate,
): { name: string; params: Params } {
  if (entry.id === 'MultiTransport')
    return { name: t('vmixBuilder.transportPrefix', { title: input.title }), params };
  if (entry.id === 'SelectIndex') {
    const item = initialItem(input);
    return { name: listItemName(input, item, t), params: { ...params, Value: String(item) } };
  }
  return { name: `${entry.name}: ${input.title}`, params };
}

/** The name an entry gives the button when it is picked. */
export function entryName(entry: CatalogEntry, t: Translate): string {
  if (entry.id === 'MultiTransport') return t('vmixBuilder.transportName');
  if (entry.id === 'LineBreak') return '';
  return entry.name;
}

/**
 * The play time stored with a command: its clip's when at least a second, else a still's. A live
 * source (a camera, the replay input, a title) plays for a still's time whatever `duration` it
 * reports: the replay input's is the length of its recording, not a play time.
 */
export function savedDurationMs(input: VmixInput | undefined, config: Config): number {
  const duration = input?.duration ?? 0;
  if (duration >= 1000 && playKind(input?.type) !== 'live') return duration;
  return Math.max(0, Number(config.default_image_duration) || 0) * 1000;
}

/**
 * The play time stored with a list item's command: the item's own, as the timeline's item change
 * takes it. vMix reports a list's duration for the item it has selected only, so that duration
 * serves the selected item alone; another item whose length is unknown plays for a still's time.
 */
function listItemDurationMs(input: VmixInput, index: number, config: Config): number {
  const own = listItemMs(input.items?.find((item) => item.index === index));
  if (own > 0) return own;
  if (index === input.selectedIndex) return savedDurationMs(input, config);
  return savedDurationMs(undefined, config);
}

export interface Draft {
  entry: CatalogEntry | undefined;
  input: VmixInput | undefined;
  params: Params;
  name: string;
}

/** Entries that name the field of their title they change: nothing to send without it. */
const NEEDS_FIELD: ReadonlySet<string> = new Set(['SetText']);

/**
 * The create button works once an entry is chosen and, when it needs one, an input; SetText
 * also needs the name of the field it sets.
 */
export const canCreate = (draft: Pick<Draft, 'entry' | 'input' | 'params'>): boolean =>
  !!draft.entry &&
  (!draft.entry.needsInput || !!draft.input) &&
  (!NEEDS_FIELD.has(draft.entry.id) || !!(draft.params.SelectedName ?? '').trim());

/** The dictionary key of the first reason not to create, or null. */
export function refusal(draft: Draft): string | null {
  const { entry } = draft;
  if (!entry) return 'vmixBuilder.errors.selectCommand';
  if (entry.needsInput && !draft.input) return 'vmixBuilder.errors.selectInput';
  if (entry.id === 'HTTPRequest' && !(draft.params.Url ?? '').trim())
    return 'vmixBuilder.errors.enterUrl';
  const namedByBuilder = ['TextLabel', 'LineBreak', 'MultiTransport'].includes(entry.id);
  if (!namedByBuilder && !draft.name.trim()) return 'vmixBuilder.errors.enterName';
  return null;
}

export interface CreateContext {
  config: Config;
  /** Milliseconds since the epoch: ids and `created`. */
  now: number;
  thumbnail: string | undefined;
}

/**
 * The command of a catalogue entry. Commands that take an input to air carry the audio section:
 * a box ticked gives its values, a box cleared while the setting is on switches the setting off
 * for this command, otherwise the command follows the settings.
 */
export function buildCommand(
  draft: Draft & { entry: CatalogEntry; value: string; audio: AudioOptions },
  context: CreateContext,
): VmixCommand {
  const { entry, input, value } = draft;
  const { config } = context;
  const params = storedParams(entry.id, draft.params, config);
  const command: VmixCommand = {
    id: `cmd_${context.now}`,
    name: draft.name.trim(),
    vmixCommand: entry.id,
    vmixInput: value,
    vmixInputData: input,
    params,
    description: entry.description,
    category: entry.category,
    apiCall: apiCallFor(entry, params, value, input),
    created: new Date(context.now).toISOString(),
    thumbnail: context.thumbnail,
    inputTitle: input?.title,
    inputKey: input?.key || undefined,
    savedDurationMs:
      entry.id === 'SelectIndex' && input
        ? listItemDurationMs(input, Number(params.Value) || 1, config)
        : savedDurationMs(input, config),
  };
  if (hasAudioOptions(entry, input)) {
    const { audio } = draft;
    if (audio.fadeOn)
      // Whole numbers: the plan stores them as integers and refuses a fraction typed here.
      command.audioFade = {
        enabled: true,
        volume: Math.round(audio.volume),
        duration: Math.round(audio.durationMs),
      };
    else if (config.audio_fade_enabled) command.audioFade = { enabled: false };
    if (audio.busOn) command.audioBus = { enabled: true, value: audio.bus };
    else if (config.audio_bus_enabled) command.audioBus = { enabled: false };
  }
  return command;
}

/** A caption or a line break among a row's buttons: laid out, never sent. */
export function buildLayoutItem(
  entry: CatalogEntry,
  name: string,
  now: number,
  textLabelFallback: string,
): VmixCommand {
  const textLabel = entry.id === 'TextLabel';
  return {
    id: `${textLabel ? 'textlabel' : 'linebreak'}_${now}`,
    name: textLabel ? name.trim() || textLabelFallback : name.trim(),
    vmixCommand: entry.id,
    vmixInput: '',
    params: {},
    description: entry.description,
    category: 'layout',
    apiCall: entry.id,
    created: new Date(now).toISOString(),
    ...(textLabel ? { isTextLabel: true } : { isLineBreak: true }),
  };
}

/**
 * The seven buttons of a transport group for one input, in the order the row draws them from:
 * preview, cut, restart, next, previous, play, pause. All seven play for the input's time.
 */
export function buildTransportGroup(
  input: VmixInput,
  value: string,
  context: CreateContext,
  texts: { label: (fn: string) => string; description: (fn: string) => string },
): VmixCommand[] {
  const created = new Date(context.now).toISOString();
  const durationMs = savedDurationMs(input, context.config);
  return MULTI_TRANSPORT_FUNCTIONS.map((fn, i) => {
    const emoji = functionEmoji(fn) ?? '';
    return {
      id: `multi_${fn.toLowerCase()}_${input.number}_${context.now}_${i}`,
      name: `${emoji} ${texts.label(fn)}`,
      vmixCommand: fn,
      vmixInput: value,
      vmixInputData: input,
      params: {},
      description: `${texts.description(fn)} - ${input.title}`,
      category: 'transport',
      apiCall: `Function=${fn}&Input=${inputValue(input)}`,
      created,
      isMultiTransport: true,
      multiTransportIcon: emoji,
      type: 'vmix',
      inputKey: input.key || undefined,
      inputData: input,
      thumbnail: context.thumbnail,
      inputTitle: input.title,
      savedDurationMs: durationMs,
    };
  });
}
