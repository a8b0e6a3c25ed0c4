// The pictures a plan stores on its commands and transport buttons: which input each one shows,
// and how a plan-wide refresh hands its pictures back without touching anything else.
import type { CueItem, Plan, TransportButton, VmixCommand } from '../model/plan';
import { isSafePicture, safePicture } from './picture';

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function inputData(command: VmixCommand): Record<string, unknown> | undefined {
  const data = command.vmixInputData;
  return data && typeof data === 'object' && !Array.isArray(data)
    ? (data as Record<string, unknown>)
    : undefined;
}

/**
 * The input key whose picture a command shows: its input data's key, else its `inputKey`, else
 * its input data's number as a whole decimal. A command without input data shows no input (a
 * text link, an HTTP request, a line break) and has none. The plan-wide refresh and the
 * timeline's cache lookups go by the same rule, so what one fetches the other finds.
 */
export function commandPictureKey(command: VmixCommand): string {
  const data = inputData(command);
  if (!data) return '';
  const key = text(data.key) || text(command.inputKey);
  if (key) return key;
  return typeof data.number === 'number' && Number.isFinite(data.number)
    ? String(Math.trunc(data.number))
    : '';
}

/** A transport button's input: its `inputKey`, else its input number when above 0. */
export function buttonPictureKey(button: TransportButton): string {
  const key = text(button.inputKey);
  if (key) return key;
  return (button.inputNumber ?? 0) > 0 ? String(button.inputNumber) : '';
}

/**
 * How many pictures a plan-wide refresh asks the thumbnail server for: one per distinct input
 * of the plan's commands and transport buttons (every holder of an input gets the same one).
 */
export function refreshAttempts(plan: Plan): number {
  const keys = new Set<string>();
  for (const cue of plan.cues) {
    for (const command of cue.vmixCommands ?? []) keys.add(commandPictureKey(command));
    for (const button of cue.transportButtons ?? []) keys.add(buttonPictureKey(button));
  }
  keys.delete('');
  return keys.size;
}

/**
 * The distinct input keys of the plan's commands that store no picture of their own: what the
 * timeline asks the cache for, and so what it fetches ahead.
 */
export function missingPictureKeys(plan: Plan | null | undefined): string[] {
  const keys = new Set<string>();
  for (const cue of plan?.cues ?? []) {
    for (const command of cue.vmixCommands ?? []) {
      if (safePicture(command.thumbnail)) continue;
      const key = commandPictureKey(command);
      if (key) keys.add(key);
    }
  }
  return [...keys];
}

function pictureById<T extends { id: string; thumbnail?: string }>(
  list: readonly T[] | undefined,
): Map<string, string> {
  const found = new Map<string, string>();
  for (const item of list ?? []) {
    if (isSafePicture(item.thumbnail)) found.set(item.id, item.thumbnail);
  }
  return found;
}

function withPictures<T extends { id: string; thumbnail?: string }>(
  list: T[] | undefined,
  pictures: Map<string, string>,
): { list: T[] | undefined; changed: number } {
  if (!list || pictures.size === 0) return { list, changed: 0 };
  let changed = 0;
  const next = list.map((item) => {
    const picture = pictures.get(item.id);
    if (!picture || picture === item.thumbnail) return item;
    changed++;
    return { ...item, thumbnail: picture };
  });
  return { list: changed ? next : list, changed };
}

/**
 * The plan as the page holds it, with the pictures of `refreshed` (the answer of a plan-wide
 * refresh) on the commands and transport buttons it still has, matched by cue and item id.
 * Only `thumbnail` fields change: a cue, command or header edited while the refresh ran keeps
 * the edit, an item deleted meanwhile stays deleted, and one added meanwhile keeps what it has.
 * Unchanged cues stay the same objects.
 */
export function mergePlanPictures(current: Plan, refreshed: Plan): { plan: Plan; changed: number } {
  const answered = new Map<string, CueItem>();
  for (const cue of refreshed.cues ?? []) answered.set(cue.id, cue);
  let changed = 0;
  const cues = current.cues.map((cue) => {
    const other = answered.get(cue.id);
    if (!other) return cue;
    const commands = withPictures(cue.vmixCommands, pictureById(other.vmixCommands));
    const buttons = withPictures(cue.transportButtons, pictureById(other.transportButtons));
    if (!commands.changed && !buttons.changed) return cue;
    changed += commands.changed + buttons.changed;
    return { ...cue, vmixCommands: commands.list, transportButtons: buttons.list };
  });
  return { plan: changed ? { ...current, cues } : current, changed };
}
