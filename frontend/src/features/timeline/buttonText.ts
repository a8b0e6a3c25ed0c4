// Captions, durations and tooltips of a row's buttons: pure, beside the components.
import type { VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { inputDataKey } from '../../exec/inputData';
import { findInput, offsetText } from '../../plan/cueLength';

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** Functions whose thumbnail caption is a fixed short label (`timeline.caption.<key>`). */
const CAPTION_KEYS: Readonly<Record<string, string>> = {
  NextItemVideoList: 'nextItem',
  PreviousItemVideoList: 'prevItem',
  PreviewInput: 'preview',
  ActiveInput: 'program',
  PlayPause: 'playPause',
  StartRecording: 'recStart',
  StopRecording: 'recStop',
  StartStreaming: 'stream',
  StopStreaming: 'streamOff',
  StartCountdown: 'countdown',
  StopCountdown: 'countdownStop',
  PauseCountdown: 'countdownPause',
  StartPlayList: 'playlist',
  StopPlayList: 'playlistStop',
  NextPlayListEntry: 'playlistNext',
  PreviousPlayListEntry: 'playlistPrev',
  FadeToBlack: 'fadeToBlack',
  NextTitlePreset: 'nextPreset',
  PreviousTitlePreset: 'prevPreset',
};

const param = (command: VmixCommand, name: string): string => {
  const value = command.params?.[name];
  return typeof value === 'string' || typeof value === 'number' ? String(value) : '';
};

/** The short label under a thumbnail (without its icon). */
export function thumbnailCaption(command: VmixCommand, t: Translate): string {
  const fn = command.vmixCommand;
  const value = param(command, 'Value');
  const transition = param(command, 'Transition');
  switch (fn) {
    case 'SelectIndex':
      if (value && transition) return t('timeline.caption.itemTo', { value, transition });
      return value ? t('timeline.caption.item', { value }) : t('timeline.caption.selectItem');
    case 'SelectVideoList':
      return t('timeline.caption.selectList', { transition: transition || 'Cut' });
    case 'HTTPRequest':
      return t('timeline.caption.http', {
        method: (param(command, 'Method') || 'GET').toUpperCase(),
      });
  }
  const overlay = /^OverlayInput([1-4])(Off)?$/.exec(fn);
  if (overlay) {
    const n = overlay[1] ?? '';
    return overlay[2]
      ? t('timeline.caption.overlayOff', { n })
      : t('timeline.caption.overlay', { n });
  }
  const key = CAPTION_KEYS[fn];
  return key ? t(`timeline.caption.${key}`) : fn;
}

/** A duration in ms as m:ss, or h:mm:ss from an hour up. */
export function clockDuration(ms: number): string {
  const total = Math.max(0, Math.round(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor(total / 60) % 60;
  const seconds = String(total % 60).padStart(2, '0');
  return hours > 0
    ? `${hours}:${String(minutes).padStart(2, '0')}:${seconds}`
    : `${Math.floor(total / 60)}:${seconds}`;
}

/** The input a command's button stands for among the main inputs (by key, else number). */
export function commandInput(
  command: Pick<VmixCommand, 'inputKey' | 'vmixInput' | 'vmixInputData'>,
  inputs: readonly VmixInput[],
): VmixInput | undefined {
  const data = command.vmixInputData as { key?: unknown } | undefined;
  const dataKey = typeof data?.key === 'string' ? data.key : undefined;
  return (
    findInput(inputs, command.inputKey) ??
    findInput(inputs, dataKey) ??
    findInput(inputs, command.vmixInput)
  );
}

/** The instance a command's input belongs to: ads when its value or snapshot says so. */
function namedInstance(command: Pick<VmixCommand, 'vmixInput' | 'vmixInputData'>): 'main' | 'ads' {
  const data = command.vmixInputData as { source?: unknown } | undefined;
  return (command.vmixInput ?? '').startsWith(ADS_PREFIX) || data?.source === 'vmix_ads'
    ? 'ads'
    : 'main';
}

const ADS_PREFIX = 'ads_';

/**
 * Whether vMix lacks the input a command names: it has one (by key or by number as text), the
 * instance it names reports its inputs, and none of them is it. A key is vMix's own id of an
 * input and unique across both instances, so a key known to either counts (as for pending cues);
 * a number means something else on each, so it is looked up in the named instance only. While an
 * instance reports no inputs (not reachable, switched off) nothing is said about its commands.
 */
export function inputMissing(
  command: Pick<VmixCommand, 'inputKey' | 'vmixInput' | 'vmixInputData'>,
  main: readonly VmixInput[],
  ads: readonly VmixInput[],
): boolean {
  const named = namedInstance(command) === 'ads' ? ads : main;
  if (named.length === 0) return false;
  const dataKey = inputDataKey(command.vmixInputData);
  const raw = command.vmixInput ?? '';
  const value = raw.startsWith(ADS_PREFIX) ? raw.slice(ADS_PREFIX.length) : raw;
  const wanted = [command.inputKey, dataKey, value].filter((v): v is string => !!v);
  if (wanted.length === 0) return false;
  const known = (list: readonly VmixInput[], v: string) => list.some((input) => input.key === v);
  return !wanted.some(
    (v) => known(main, v) || known(ads, v) || named.some((input) => String(input.number) === v),
  );
}

/** The three-line tooltip of every command button. */
export function commandTooltip(
  command: VmixCommand,
  input: VmixInput | undefined,
  t: Translate,
  /** When the command goes out by the plan, from its cue's start; undefined: not said. */
  offsetMs?: number,
): string {
  const title = input?.title || command.inputTitle || t('timeline.noInput');
  return [
    `${command.vmixCommand}: ${title}`,
    ...(offsetMs === undefined
      ? []
      : [t('timeline.plannedOffset', { offset: offsetText(offsetMs) })]),
    t('timeline.api', { call: command.apiCall }),
    t('timeline.rightClick'),
  ].join('\n');
}

/** Text cut to `max` characters plus "..." when longer. */
export const cut = (text: string | undefined, max = 30): string =>
  !text ? '' : text.length > max ? `${text.slice(0, max)}...` : text;

/**
 * A plain button's text: the row icon and the name. Names the system made start with the same
 * emoji already ("🌅 Fade: Opener"); it is not drawn twice.
 */
export function buttonLabel(icon: string, name: string): string {
  const bare = (text: string) => text.replace(/\uFE0F/g, '');
  return bare(name).startsWith(bare(icon)) ? name : `${icon} ${name}`;
}
