// The tablets' button layout, built from the open plan: what each page shows travels to the
// backend as JSON; beside it the action registry's entries say what each button does.
import type { Plan, VmixCommand } from '../model/plan';
import type { SequenceStep, WebCtrlAction } from './actionRegistry';

export type ButtonSize = 's' | 'm' | 'l' | 'xl';

export interface SurfaceOptions {
  layout: ButtonSize;
  useVmixColors: boolean;
  fallbackColor: string;
  cueNewRow: boolean;
  useThumbnails: boolean;
  includeReplay: boolean;
  replayCams: '4' | '8';
  replayAllPresets: boolean;
  includeCtrl: boolean;
  ctrlBuses: 'used' | 'all';
  ctrlInputs: boolean;
  includeOvl: boolean;
  includeCat: boolean;
  includePtz: boolean;
}

export const OPTIONS_KEY = 'webctrl_options';
export const CAM_NAMES_KEY = 'replay_cam_names';

export type SurfaceElement =
  | {
      type: 'fire';
      id: string;
      label: string;
      sub?: string;
      color: string;
      thumb?: string | null;
      alt?: true;
      key?: string;
      ovl?: { channel: number; key: string };
      wide?: true;
    }
  | { type: 'break' }
  | { type: 'label'; label: string }
  | { type: 'fader'; id: string; toggleId: string; label: string; value: number };

export interface SurfacePage {
  id: string;
  name: string;
  type?: 'mixer' | 'ptz';
  size: ButtonSize;
  cols?: number;
  buttons: SurfaceElement[];
  mixer?: { buses: 'used' | 'all'; inputs: boolean; groups: Array<{ id: string; keys: string[] }> };
}

export interface Surface {
  planName: string;
  i18n: Record<string, string>;
  pages: SurfacePage[];
}

/** An input of the UI's vMix lists as the builder reads it. */
export interface SurfaceInput {
  key: string;
  title: string;
  thumbnail?: string;
}

export interface SurfaceBuild {
  plan: Plan;
  mainInputs: readonly SurfaceInput[];
  adsInputs: readonly SurfaceInput[];
  options: SurfaceOptions;
  /** The text of a key in the UI's language, or `fallback` when it has none. */
  text: (key: string, fallback: string) => string;
  /** The replay panel's camera names, camera 1 first. */
  camNames: readonly unknown[];
  /** A cue colour name as the dark timeline shows it. */
  cueColour: (name: string) => string;
  /** The value when it may be shown as a picture (a data URL of an image), else undefined. */
  picture: (value: unknown) => string | undefined;
  /** The thumbnail cache's picture for an input key, whatever its age. */
  cachedThumb: (key: string) => string | undefined;
}

const REPLAY_PRESETS = [
  { label: 'Standard', seconds: [5, 10, 20] },
  { label: 'Long', seconds: [10, 20, 30] },
  { label: 'Quick', seconds: [3, 5, 10] },
] as const;

/** vMix's seven standard input categories, then the custom ones that carry a label. */
const CATEGORIES = [
  ['All', '#6b7280'],
  ['Red', '#dc2626'],
  ['Green', '#16a34a'],
  ['Orange', '#ea580c'],
  ['Purple', '#7c3aed'],
  ['Aqua', '#0891b2'],
  ['Blue', '#2563eb'],
] as const;
const CUSTOM_CATEGORIES = 16;
const CUSTOM_CATEGORY_COLOUR = '#64748b';

const OVERLAY_CHANNELS = 8;
/** vMix needs the camera picked before it marks, and the mark before it plays. */
const REPLAY_STEP_DELAY_MS = 80;

/** The tablet's own texts; English stands in for a language that lacks one. */
const TABLET_TEXTS = [
  ['waiting', 'tabletWaiting', 'Waiting for surface — press "Sync" in Cuvelo.'],
  ['pinTitle', 'tabletPinTitle', 'PIN required'],
  [
    'pinHint',
    'tabletPinHint',
    'This surface is protected. Enter the PIN from the Cuvelo settings.',
  ],
  ['pinWrong', 'tabletPinWrong', 'Wrong PIN'],
  ['on', 'tabletOn', 'ON'],
  ['off', 'tabletOff', 'OFF'],
] as const;
const PTZ_TEXTS = [
  'ptzAdd',
  'ptzCameras',
  'ptzFavHint',
  'ptzNoCams',
  'ptzNoVmix',
  'ptzNoteBoth',
  'ptzSave',
  'ptzSetupHint',
  'ptzSpeed',
  'ptzStorePick',
  'ptzStoreVmix',
  'ptzVmixHint',
] as const;

/** The stored options with their defaults; an unreadable value counts as none stored. */
export function readSurfaceOptions(stored: string | null | undefined): SurfaceOptions {
  let raw: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(stored ?? '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed))
      raw = parsed as Record<string, unknown>;
  } catch {
    // Unreadable: the defaults.
  }
  const layout = raw.layout;
  return {
    layout: layout === 's' || layout === 'm' || layout === 'xl' ? layout : 'l',
    useVmixColors: raw.useVmixColors !== false,
    fallbackColor:
      typeof raw.fallbackColor === 'string' && raw.fallbackColor ? raw.fallbackColor : '#3b82f6',
    cueNewRow: raw.cueNewRow !== false,
    useThumbnails: raw.useThumbnails !== false,
    includeReplay: raw.includeReplay === true,
    replayCams: raw.replayCams === '8' ? '8' : '4',
    replayAllPresets: raw.replayAllPresets !== false,
    includeCtrl: raw.includeCtrl !== false,
    ctrlBuses: raw.ctrlBuses === 'all' ? 'all' : 'used',
    ctrlInputs: raw.ctrlInputs === true,
    includeOvl: raw.includeOvl !== false,
    includeCat: raw.includeCat !== false,
    includePtz: raw.includePtz !== false,
  };
}

/** The replay panel's stored camera names; anything unreadable is no list. */
export function readCamNames(stored: string | null | undefined): unknown[] {
  try {
    const parsed: unknown = JSON.parse(stored ?? '[]');
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

const textField = (data: unknown, name: string): string => {
  if (typeof data !== 'object' || data === null) return '';
  const value: unknown = (data as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : '';
};

/** The input a command targets: its snapshot's key, else its stored input. */
export const commandInput = (command: VmixCommand): string =>
  textField(command.vmixInputData, 'key') || (command.vmixInput ?? '');

/** "Cam 1: Close-up" → label "Cam 1", sub "Close-up"; a name that starts with ": " stays whole. */
export function splitName(name: string): { label: string; sub: string } {
  const at = name.indexOf(': ');
  return at > 0 ? { label: name.slice(0, at), sub: name.slice(at + 2) } : { label: name, sub: '' };
}

export function buildSurface(build: SurfaceBuild): {
  surface: Surface;
  actions: Map<string, WebCtrlAction>;
} {
  const { plan, options, text, picture } = build;
  const actions = new Map<string, WebCtrlAction>();
  let counter = 0;
  const add = (action: WebCtrlAction): string => {
    const id = `b${++counter}`;
    actions.set(id, action);
    return id;
  };
  const sequence = (...steps: SequenceStep[]) => add({ kind: 'sequence', steps });
  const pages: Array<Omit<SurfacePage, 'size'>> = [];

  // Cues: one button per command, a row per cue.
  const cueButtons: SurfaceElement[] = [];
  for (const cue of plan.cues ?? []) {
    const commands = (cue.vmixCommands ?? []).filter((c) => c && c.vmixCommand !== 'LineBreak');
    if (commands.length === 0) continue;
    if (options.cueNewRow && cueButtons.length > 0) cueButtons.push({ type: 'break' });
    const colour =
      options.useVmixColors && cue.live_grafik_color
        ? build.cueColour(cue.live_grafik_color)
        : options.fallbackColor;
    for (const command of commands) {
      const id = add({ kind: 'command', command });
      const input = commandInput(command);
      const thumb = options.useThumbnails
        ? (picture(command.thumbnail) ?? picture(textField(command.vmixInputData, 'thumbnail')))
        : undefined;
      cueButtons.push({
        type: 'fire',
        id,
        ...splitName(command.name || command.vmixCommand || ''),
        color: colour,
        thumb: thumb ?? null,
        ...(input ? { alt: true as const, key: input } : {}),
      });
    }
  }
  if (cueButtons.some((element) => element.type !== 'break'))
    pages.push({ id: 'cues', name: text('webctrl.pageCues', 'Cues'), buttons: cueButtons });

  if (options.includeReplay) {
    const cams = options.replayCams === '8' ? 8 : 4;
    const presets = options.replayAllPresets ? REPLAY_PRESETS : REPLAY_PRESETS.slice(0, 1);
    const camName = (c: number) => {
      const name = build.camNames[c - 1];
      return typeof name === 'string' && name ? name : `Cam ${c}`;
    };
    for (const preset of presets) {
      const buttons: SurfaceElement[] = [];
      for (const s of preset.seconds) {
        buttons.push({ type: 'label', label: `⏱ ${s}s` });
        for (let c = 1; c <= cams; c++) {
          const id = sequence(
            { fn: `ReplayACamera${c}` },
            { fn: 'ReplayMarkInOut', params: { Value: String(s) }, delayMs: REPLAY_STEP_DELAY_MS },
            { fn: 'ReplayPlayLastEventToOutput', delayMs: REPLAY_STEP_DELAY_MS },
          );
          buttons.push({
            type: 'fire',
            id,
            label: `🎥 ${camName(c)}`,
            sub: `${s}s`,
            color: '#7c3aed',
          });
        }
      }
      buttons.push({
        type: 'fire',
        id: sequence({ fn: 'ReplayStopEvents' }),
        label: `⏹ ${text('webctrl.replayStop', 'STOP')}`,
        color: '#dc2626',
        wide: true,
      });
      pages.push({
        id: `replay_${preset.label}`,
        name: presets.length > 1 ? `Replay ${preset.label}` : 'Replay',
        cols: cams + 1,
        buttons,
      });
    }
  }

  if (options.includeCtrl) {
    const buttons: SurfaceElement[] = [];
    const groups: Array<{ id: string; keys: string[] }> = [];
    for (const group of plan.header?.controllerGroups ?? []) {
      const keys = (group?.keys ?? []).filter((key) => typeof key === 'string' && key);
      if (keys.length === 0) continue;
      const id = add({ kind: 'volume', keys });
      const toggleId = add({ kind: 'volume', keys });
      buttons.push({
        type: 'fader',
        id,
        toggleId,
        label: group.name || 'Gruppe',
        value: typeof group.volume === 'number' ? group.volume : 100,
      });
      groups.push({ id, keys });
    }
    pages.push({
      id: 'ctrl',
      name: 'CTRL',
      type: 'mixer',
      buttons,
      mixer: { buses: options.ctrlBuses, inputs: options.ctrlInputs, groups },
    });
  }

  if (options.includePtz) pages.push({ id: 'ptz', name: 'PTZ', type: 'ptz', buttons: [] });

  if (options.includeOvl) {
    const buttons: SurfaceElement[] = [];
    const inputs = [...build.mainInputs, ...build.adsInputs];
    for (const overlay of plan.header?.showOverlays ?? []) {
      const channel = Number(overlay?.channel);
      const key = typeof overlay?.inputKey === 'string' ? overlay.inputKey : '';
      if (!key || !Number.isInteger(channel) || channel < 1 || channel > OVERLAY_CHANNELS) continue;
      const input = inputs.find((candidate) => candidate.key === key);
      const id = sequence({ fn: `OverlayInput${channel}`, params: { Input: key } });
      const thumb = options.useThumbnails ? overlayThumb(build, key, input) : undefined;
      buttons.push({
        type: 'fire',
        id,
        label: `OVL ${channel}`,
        sub: input?.title || key.slice(0, 8),
        color: '#d97706',
        ovl: { channel, key },
        ...(thumb ? { thumb } : {}),
      });
    }
    if (buttons.length > 0) pages.push({ id: 'ovl', name: 'OVL', buttons });
  }

  if (options.includeCat) {
    const labels = plan.header?.categoryLabels ?? {};
    const label = (id: string) => {
      const stored = labels[id];
      return typeof stored === 'string' ? stored.trim() : '';
    };
    const categories: Array<[string, string, string]> = CATEGORIES.map(([id, colour]) => [
      id,
      label(id) || id,
      colour,
    ]);
    const customs = Array.from({ length: CUSTOM_CATEGORIES }, (_, i) => ({ id: `Custom${i + 1}` }));
    for (const { id } of customs)
      if (label(id)) categories.push([id, label(id), CUSTOM_CATEGORY_COLOUR]);
    const buttons: SurfaceElement[] = categories.map(([id, name, colour]) => ({
      type: 'fire',
      id: sequence({ fn: 'SelectCategory', params: { Value: id } }),
      label: `🗂 ${name}`,
      color: colour,
    }));
    pages.push({ id: 'cat', name: 'CAT', buttons });
  }

  return {
    surface: {
      planName: plan.name || 'Cuvelo',
      i18n: tabletTexts(text),
      pages: pages.map((page) => ({ ...page, size: options.layout })),
    },
    actions,
  };
}

/** The texts the tablet page shows, in the UI's language; PTZ texts only where one exists. */
export function tabletTexts(
  text: (key: string, fallback: string) => string,
): Record<string, string> {
  const i18n: Record<string, string> = {};
  for (const [name, key, english] of TABLET_TEXTS) i18n[name] = text(`webctrl.${key}`, english);
  for (const key of PTZ_TEXTS) {
    const found = text(`webctrl.${key}`, '');
    if (found) i18n[key] = found;
  }
  return i18n;
}

/** An overlay button's picture: the input list's, the cache's, then a cue command's of that input. */
function overlayThumb(
  build: SurfaceBuild,
  key: string,
  input: SurfaceInput | undefined,
): string | undefined {
  const { picture } = build;
  const fromList = picture(input?.thumbnail) ?? picture(build.cachedThumb(key));
  if (fromList) return fromList;
  for (const cue of build.plan.cues ?? []) {
    for (const command of cue.vmixCommands ?? []) {
      if (command?.vmixInput !== key) continue;
      return picture(command.thumbnail) ?? picture(textField(command.vmixInputData, 'thumbnail'));
    }
  }
  return undefined;
}

/** The keys whose pictures a sync fetches first: the show overlays' inputs on channels 1-8. */
export function overlayKeys(plan: Plan): string[] {
  return (plan.header?.showOverlays ?? [])
    .filter((o) => Number(o?.channel) >= 1 && Number(o?.channel) <= OVERLAY_CHANNELS)
    .map((o) => (typeof o?.inputKey === 'string' ? o.inputKey : ''))
    .filter(Boolean);
}
