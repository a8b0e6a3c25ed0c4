// The edits the command menu makes to one command of a cue. Pure: each returns a new record
// and leaves the one it was given untouched, so the plan store's copy only changes through
// update cue.
import { functionsOf, rowIcon, TRANSITIONS } from '../catalog/functions';
import { playKind } from '../catalog/inputKinds';
import type { CueItem, VmixCommand } from '../model/plan';
import type { VmixInput, VmixListItem } from '../model/vmix';
import { commandPlayMs, findInput, lengthFromCommands, minutesSeconds } from './cueLength';

/** The menu's box, kept inside the window: 268 px wide, at most 420 px (or window − 16) high. */
export const MENU_WIDTH_PX = 268;
export const MENU_MAX_HEIGHT_PX = 420;
const MARGIN_PX = 8;

export function menuPosition(
  x: number,
  y: number,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  const height = Math.min(MENU_MAX_HEIGHT_PX, windowHeight - 2 * MARGIN_PX);
  return {
    left: Math.max(MARGIN_PX, Math.min(x, windowWidth - MENU_WIDTH_PX)),
    top: Math.max(MARGIN_PX, Math.min(y, windowHeight - height)),
  };
}

/**
 * The groups of "Change vMix Command", in the order they are listed. Transitions, the list forms
 * and the playlist are the catalogue's groups; the others pick entries of a few groups (the
 * transport group leads with Play/Pause, the button operators change to most).
 */
export const COMMAND_GROUPS: ReadonlyArray<{ key: string; functions: readonly string[] }> = [
  { key: 'transitions', functions: TRANSITIONS },
  { key: 'previewProgram', functions: ['PreviewInput', 'ActiveInput'] },
  {
    key: 'transport',
    functions: ['PlayPause', 'Play', 'Pause', 'Restart', 'NextItem', 'PreviousItem'],
  },
  { key: 'audio', functions: ['AudioOn', 'AudioOff'] },
  { key: 'videoList', functions: functionsOf('videolist') },
  { key: 'playlist', functions: functionsOf('playlist') },
  { key: 'http', functions: ['HTTPRequest'] },
];

// Functions of the groups whose label is a dictionary text (`transport.labels.<key>`); the
// others are labelled with their own name.
const LABEL_KEYS: Record<string, string> = {
  PreviewInput: 'preview',
  ActiveInput: 'program',
  PlayPause: 'playPause',
  NextItem: 'next',
  PreviousItem: 'previous',
  AudioOn: 'audioOn',
  AudioOff: 'audioOff',
  SelectVideoList: 'selectVideoList',
  SelectIndex: 'selectIndex',
  NextItemVideoList: 'nextItemVideoList',
  PreviousItemVideoList: 'previousItemVideoList',
  StartPlayList: 'startPlayList',
  StopPlayList: 'stopPlayList',
  SelectPlayList: 'selectPlayList',
  NextPlayListEntry: 'nextPlayListEntry',
  PreviousPlayListEntry: 'previousPlayListEntry',
  HTTPRequest: 'httpRequest',
};

/** The label of a function in "Change vMix Command"; `lookup` gives a dictionary text. */
export function commandLabel(fn: string, lookup: (key: string) => string): string {
  if (fn === 'CutDirect') return 'Cut Direct';
  const stinger = /^Stinger(\d)$/.exec(fn);
  if (stinger) return `Stinger ${stinger[1]}`;
  const key = LABEL_KEYS[fn];
  return key ? lookup(`transport.labels.${key}`) : fn;
}

interface InputSnapshot {
  key?: string;
  number?: number;
  title?: string;
  items?: VmixListItem[];
}

const snapshotOf = (command: VmixCommand): InputSnapshot =>
  command.vmixInputData && typeof command.vmixInputData === 'object' ? command.vmixInputData : {};

/** The title of the command's input as stored with it, or undefined. */
export function commandInputTitle(command: VmixCommand): string | undefined {
  return command.inputTitle || snapshotOf(command).title || undefined;
}

/** The key the command's input is addressed by. */
export function commandInputKey(command: VmixCommand): string {
  return command.inputKey || snapshotOf(command).key || command.vmixInput || '';
}

/**
 * The items of the command's list input: the live input's when it has some, else those
 * stored with the command.
 */
export function listItemsOf(
  command: VmixCommand,
  inputs: readonly VmixInput[],
): readonly VmixListItem[] {
  const live = findInput(inputs, command.inputKey || command.vmixInput);
  if (live?.items && live.items.length > 0) return live.items;
  return snapshotOf(command).items ?? [];
}

/** A list item in a selector: "<index>: <name> (m:ss)", with ✓ on the item vMix has selected. */
export const listItemOption = (item: VmixListItem): string =>
  `${item.index}: ${item.name} (${minutesSeconds((item.duration ?? 0) / 1000)})${item.selected ? ' ✓' : ''}`;

/**
 * Another function for the same input. Members of a transport group keep their short name
 * ("⏯️ Play/Pause"); the others name their input (`inputFallback` when its title is unknown).
 */
export function changeCommand(
  command: VmixCommand,
  fn: string,
  label: string,
  inputFallback: string,
): VmixCommand {
  const title = commandInputTitle(command);
  const icon = rowIcon(fn);
  return {
    ...command,
    vmixCommand: fn,
    name: command.isMultiTransport
      ? `${icon} ${label}`
      : `${icon} ${label}: ${title ?? inputFallback}`,
    description: `${label} for ${title ?? inputFallback}`,
    apiCall: `Function=${fn}&Input=${command.inputKey || command.vmixInput}`,
  };
}

/**
 * The same function on another input. A duration below a second is a still's or an unknown
 * one: 0 lets the length fall back to the default image duration.
 */
export function changeInput(
  command: VmixCommand,
  input: VmixInput,
  thumbnail: string | undefined,
): VmixCommand {
  const fn = command.vmixCommand;
  const key = input.key || String(input.number);
  return {
    ...command,
    vmixInput: key,
    vmixInputData: input,
    name: `${rowIcon(fn)} ${fn}: ${input.title}`,
    description: `${fn} to ${input.title}`,
    apiCall: `Function=${fn}&Input=${key}`,
    inputTitle: input.title,
    inputKey: key,
    savedDurationMs: input.duration >= 1000 && playKind(input.type) !== 'live' ? input.duration : 0,
    thumbnail,
  };
}

/** Sets the transition that follows SelectIndex / takes SelectVideoList on air, or removes it. */
export function setTransition(command: VmixCommand, transition: string | null): VmixCommand {
  const params = { ...(command.params ?? {}) };
  if (transition) params.Transition = transition;
  else delete params.Transition;
  return { ...command, params };
}

// An emoji at the start of a name, with its variation selector and joined parts ("🎞️", "⏱️▶️").
const LEADING_EMOJI =
  /^(?:(?:\p{Extended_Pictographic}|[#*0-9]\uFE0F?\u20E3)(?:\uFE0F|\u200D\p{Extended_Pictographic})*)+/u;

/**
 * How long a list item plays in ms, as the item itself says; 0 when it does not (vMix publishes
 * no item lengths: an item has one once measured, or from a mock file).
 */
export function listItemMs(item: VmixListItem | undefined): number {
  const ms = Number(item?.duration ?? 0);
  return Number.isFinite(ms) && ms > 0 ? ms : 0;
}

/**
 * Another item of the list for SelectIndex. The name keeps its leading emoji and what follows
 * " · " (the list's title). An item without a known duration clears the stored one, which
 * belonged to the item chosen before.
 */
export function selectListItem(
  command: VmixCommand,
  index: number,
  item: VmixListItem | undefined,
): VmixCommand {
  const oldName = command.name ?? '';
  const emoji = LEADING_EMOJI.exec(oldName)?.[0];
  const separator = oldName.indexOf(' · ');
  const rest =
    separator >= 0 ? oldName.slice(separator + ' · '.length) : (commandInputTitle(command) ?? '');
  const itemName = item?.name || `Item ${index}`;
  return {
    ...command,
    params: { ...(command.params ?? {}), Value: String(index) },
    savedDurationMs: listItemMs(item),
    name: `${emoji ? `${emoji} ` : ''}${itemName} · ${rest}`,
    apiCall: `Function=SelectIndex&Input=${command.vmixInput}&Value=${index}`,
  };
}

/** What an operator types as a duration, in ms: "m:ss", plain seconds; anything else 5 s. */
export function parseDurationInput(text: string): number {
  const value = text.trim();
  const minutesSecondsForm = /^(\d+):(\d{1,2})$/.exec(value);
  if (minutesSecondsForm)
    return (Number(minutesSecondsForm[1]) * 60 + Number(minutesSecondsForm[2])) * 1000;
  if (/^\d+(?:\.\d+)?$/.test(value)) return Math.round(Number(value) * 1000);
  return 5000;
}

/** The duration the dialog starts with, as m:ss: what the length step counts for the command. */
export function currentDurationText(
  command: VmixCommand,
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
): string {
  return minutesSeconds(commandPlayMs(command, inputs, defaultImageDurationSec) / 1000);
}

export function withDuration(command: VmixCommand, ms: number): VmixCommand {
  return { ...command, savedDurationMs: ms };
}

/** A copy with a fresh id, appended by the caller at the end of the cue's commands. */
export function duplicateCommand(command: VmixCommand, now: Date, copySuffix: string): VmixCommand {
  return {
    ...command,
    params: { ...(command.params ?? {}) },
    id: `cmd_${now.getTime()}`,
    name: `${command.name} ${copySuffix}`,
    created: now.toISOString(),
  };
}

/**
 * A copy of the cue with `commands`, its length recomputed from them unless it was typed by
 * hand. Without a command that plays for a length the old length stays.
 */
export function cueWithCommands(
  cue: CueItem,
  commands: VmixCommand[],
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
  counted?: ReadonlySet<string>,
): CueItem {
  const next: CueItem = { ...cue, vmixCommands: commands };
  if (!cue.manualDuration) {
    const length = lengthFromCommands(commands, inputs, defaultImageDurationSec, counted);
    if (length !== null) next.laenge = length;
  }
  return next;
}

/** The cue's commands with the one of the same id replaced. */
export function replaceCommand(cue: CueItem, command: VmixCommand): VmixCommand[] {
  return (cue.vmixCommands ?? []).map((c) => (c.id === command.id ? command : c));
}

/** The items a measurement covers (1-based): the command's item, from it to the end, or all. */
export type ScanKind = 'item' | 'itemToEnd' | 'whole';

export function scanIndices(kind: ScanKind, command: VmixCommand, itemCount: number): number[] {
  const chosen = Math.max(1, Math.trunc(Number(command.params?.Value ?? 1)) || 1);
  if (kind === 'item') return [chosen];
  const first = kind === 'whole' ? 1 : chosen;
  const indices: number[] = [];
  for (let index = first; index <= itemCount; index++) indices.push(index);
  return indices;
}
