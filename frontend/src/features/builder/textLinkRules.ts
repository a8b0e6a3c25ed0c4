// The "Text to Link" tab: the effects a piece of timeline text can fire and the command it makes.
import { type Category, catalogDefinition } from '../../catalog/functions';
import type { VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { DURATION_TRANSITIONS } from './builderRules';

const channels = [1, 2, 3, 4, 5, 6, 7, 8];

/** The effects by group, in the order the effect selector lists them. */
export const TEXT_LINK_EFFECTS: ReadonlyArray<{ category: Category; ids: readonly string[] }> = [
  {
    category: 'transition',
    ids: [
      'PreviewInput',
      'Cut',
      'Fade',
      'Zoom',
      'Wipe',
      'Merge',
      ...channels.map((n) => `Stinger${n}`),
    ],
  },
  { category: 'transport', ids: ['Play', 'Pause', 'PlayPause', 'Restart', 'QuickPlay'] },
  { category: 'audio', ids: ['AudioOn', 'AudioOff'] },
  {
    category: 'overlay',
    ids: [
      ...channels.map((n) => `OverlayInput${n}`),
      ...channels.map((n) => `OverlayInput${n}Off`),
    ],
  },
  {
    category: 'title',
    ids: [
      'StartCountdown',
      'StopCountdown',
      'PauseCountdown',
      'NextTitlePreset',
      'PreviousTitlePreset',
    ],
  },
  {
    category: 'playlist',
    ids: ['StartPlayList', 'StopPlayList', 'NextPlayListEntry', 'PreviousPlayListEntry'],
  },
  { category: 'recording', ids: ['StartRecording', 'StopRecording'] },
  { category: 'streaming', ids: ['StartStreaming', 'StopStreaming'] },
  { category: 'special', ids: ['FadeToBlack', 'Fullscreen'] },
];

/** Whether an effect acts on an input (as its catalogue entry says). */
export const effectNeedsInput = (effect: string): boolean =>
  catalogDefinition(effect)?.needsInput ?? false;

/** The overlay effects' own captions: the toggle reads "On", the cut-off "Off". */
export function overlayEffectCaption(effect: string): { key: string; n: number } | undefined {
  const match = /^OverlayInput(\d)(Off)?$/.exec(effect);
  if (!match) return undefined;
  return {
    key: match[2] ? 'vmixBuilder.textLink.overlayOff' : 'vmixBuilder.textLink.overlayOn',
    n: Number(match[1]),
  };
}

/** The text link command: a piece of the cue's text that fires the effect on the input. */
export function buildTextLink(
  text: string,
  effect: string,
  input: VmixInput | undefined,
  now: number,
): VmixCommand {
  const needsInput = effectNeedsInput(effect);
  const key = needsInput ? (input?.key ?? '') : '';
  return {
    id: `textlink_${now}`,
    name: text.trim(),
    vmixCommand: effect,
    vmixInput: key,
    vmixInputData: needsInput ? input : undefined,
    params: DURATION_TRANSITIONS.has(effect) ? { Duration: '1000' } : {},
    description: needsInput && input ? `${effect} to ${input.title}` : effect,
    category: 'textlink',
    apiCall: `Function=${effect}${key ? `&Input=${key}` : ''}`,
    created: new Date(now).toISOString(),
    isTextLink: true,
    needsInput,
  };
}
