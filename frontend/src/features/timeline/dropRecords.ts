// What a drop on a row's Segment cell makes: one command for an input or for an item of a
// video list, as the input browser drags them. Pure: the time and the settings come in.
import { functionEmoji } from '../../catalog/functions';
import { playKind } from '../../catalog/inputKinds';
import type { VmixCommand } from '../../model/plan';
import { safePicture } from '../../thumbs/picture';

/** The drag data's types, most specific first (the input browser sets all three). */
export const DROP_TYPES = ['vmixInput', 'text/plain', 'application/json'] as const;

/** The row drag's own type: a cue index, not an input. */
export const CUE_DRAG_TYPE = 'text/cue-drag';

/** A dragged input (or list item) as the input browser writes it. */
export interface DroppedInput {
  key?: string;
  number?: number | string;
  title?: string;
  type?: string;
  duration?: number;
  thumbnail?: string | null;
  playlistItem?: boolean;
  itemIndex?: number | string;
  itemName?: string;
  itemDuration?: number;
  parentInput?: { key?: string; number?: number | string; title?: string; type?: string };
  [field: string]: unknown;
}

/**
 * The input whose picture a dropped command shows when the drop carries none: the list's own
 * input for an item of a list, else the dropped input; `isAds` by its key or its source.
 */
export function dropPictureInput(dropped: DroppedInput): {
  input: { key: string; number: number };
  isAds: boolean;
} {
  const from = dropped.playlistItem && dropped.parentInput ? dropped.parentInput : dropped;
  const key = String(from.key ?? dropped.key ?? '');
  const number = Number(from.number ?? dropped.number);
  return {
    input: { key, number: Number.isFinite(number) ? number : 0 },
    isAds: key.startsWith('ads_') || dropped.source === 'vmix_ads',
  };
}

/**
 * The dropped input from the drag data: the first non-empty type of `DROP_TYPES` read as a
 * JSON object. null when there is none or it is not an object.
 */
export function readDroppedInput(getData: (type: string) => string): DroppedInput | null {
  for (const type of DROP_TYPES) {
    const text = getData(type);
    if (!text) continue;
    try {
      const value: unknown = JSON.parse(text);
      return typeof value === 'object' && value !== null && !Array.isArray(value)
        ? (value as DroppedInput)
        : null;
    } catch {
      return null;
    }
  }
  return null;
}

export interface DropSettings {
  /** The effective `default_drag_transition`; empty means Cut. */
  transition: string;
  /** The effective `default_image_duration` in seconds. */
  defaultImageDurationSec: number;
  /** Milliseconds since the epoch: ids and `created`. */
  now: number;
}

const positive = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/**
 * The command a drop makes. An item plays for its own duration; an input that plays something
 * that ends for its duration when that is at least a second (stills report 0 or a few ms); else,
 * and for a live source whatever it reports, the default image duration.
 */
export function commandFromDrop(dropped: DroppedInput, settings: DropSettings): VmixCommand {
  const transition = settings.transition.trim() || 'Cut';
  const inputMs = positive(dropped.duration);
  const fallbackMs =
    inputMs >= 1000 && playKind(dropped.type) !== 'live'
      ? inputMs
      : Math.max(0, settings.defaultImageDurationSec) * 1000;
  const created = new Date(settings.now).toISOString();
  const thumbnail = safePicture(dropped.thumbnail);

  if (dropped.playlistItem) {
    const parent = dropped.parentInput ?? {};
    const parentKey = String(parent.key ?? dropped.key ?? '');
    const parentTitle = String(parent.title ?? dropped.title ?? '');
    const index = String(dropped.itemIndex ?? 1);
    const itemMs = positive(dropped.itemDuration);
    return {
      id: `cmd_videolistitem_${parentKey}_${index}_${settings.now}`,
      name: `${functionEmoji(transition) ?? '🎞️'} ${dropped.itemName || `Item ${index}`} · ${parentTitle}`,
      vmixCommand: 'SelectIndex',
      vmixInput: parentKey,
      vmixInputData: dropped,
      params: { Value: index, Transition: transition },
      description: `Video List Item ${index} (${transition}) in ${parentTitle}`,
      category: 'videolist',
      apiCall: `Function=SelectIndex&Input=${parentKey}&Value=${index}`,
      created,
      thumbnail,
      inputTitle: parentTitle,
      inputKey: parentKey,
      savedDurationMs: itemMs > 0 ? itemMs : fallbackMs,
    };
  }

  const key = String(dropped.key ?? '');
  const title = String(dropped.title ?? '');
  return {
    id: `cmd_${transition.toLowerCase()}_${key}_${settings.now}`,
    name: `${functionEmoji(transition) ?? '🎬'} ${transition}: ${title}`,
    vmixCommand: transition,
    vmixInput: key,
    vmixInputData: dropped,
    params: {},
    description: `${transition} Input ${String(dropped.number ?? '')}: ${title}`,
    category: 'transition',
    apiCall: `Function=${transition}&Input=${key}`,
    created,
    thumbnail,
    inputTitle: title,
    inputKey: key,
    savedDurationMs: fallbackMs,
  };
}
