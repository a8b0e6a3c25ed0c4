// The cue editor's rules, apart from its components: the working copy and when it is rebuilt,
// the editor's length from the commands, and the edits of the command list. Pure: each returns
// new records and leaves the ones it was given untouched.
import { PLAYABLE_FUNCTIONS, rowIcon, TRANSITIONS } from '../../catalog/functions';
import type { CueItem, CueOverlay, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';
import { cueOverlayEntries, OVERLAY_CHANNELS } from '../../plan/showOverlays';
import {
  changeInput,
  COMMAND_GROUPS,
  commandInputTitle,
  cueWithCommands,
} from '../../plan/commandEdits';
import { lengthFromCommands } from '../../plan/cueLength';
import { isLineBreak, isTextLabel } from '../../plan/rowLayout';

/** Two-click windows: deleting the cue, removing one command, executing all commands. */
export const CUE_DELETE_ARM_MS = 5000;
export const COMMAND_REMOVE_ARM_MS = 4000;
export const EXECUTE_ALL_ARM_MS = 3000;
/** Execute all leaves vMix this long after each command before it sends the next. */
export const EXECUTE_ALL_GAP_MS = 200;

/** The working copy and whether it holds changes the plan does not have yet. */
export interface EditorState {
  cue: CueItem;
  dirty: boolean;
}

/**
 * The cue as the editor works on it: the lists it edits present, a banner and a recording
 * note even where the stored cue has none, overlay entries stored as bare channels read as
 * records. LED-wall commands ride along unchanged.
 */
export function workingCopyOf(cue: CueItem): CueItem {
  const copy: CueItem = {
    ...cue,
    vmixCommands: [...(cue.vmixCommands ?? [])],
    letVizCommands: cue.letVizCommands ?? [],
    banner: cue.banner ?? { enabled: false, type: '', text: '', media: '', duration: 10 },
    aufzeichnung: cue.aufzeichnung ?? '',
  };
  if (cue.cueOverlays) copy.cueOverlays = cueOverlayEntries(cue);
  return copy;
}

/**
 * The editor's state after the cue handed in changed. Another cue replaces the working copy
 * and drops its changes; the same cue replaces it only while there are none, so an update from
 * outside (the timeline, a tablet) never overwrites what the operator typed.
 */
export function loadCue(state: EditorState | null, incoming: CueItem): EditorState {
  if (state && state.cue.id === incoming.id && state.dirty) return state;
  return { cue: workingCopyOf(incoming), dirty: false };
}

/** Line breaks and text labels arrange the buttons; they are never sent. */
export const isLayoutItem = (command: VmixCommand): boolean =>
  isLineBreak(command) || isTextLabel(command);

/** The commands that execute all sends and 🧮 counts as entries. */
export function sendableCommands(commands: readonly VmixCommand[]): VmixCommand[] {
  return commands.filter((command) => !isLayoutItem(command));
}

/**
 * The cue length the commands add up to, counting every function auto-playback waits for
 * (the timeline's 🧮 counts fewer: no preview, play, restart or play/pause). null when none
 * of them plays.
 */
export function editorLength(
  commands: readonly VmixCommand[],
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
): string | null {
  return lengthFromCommands(commands, inputs, defaultImageDurationSec, PLAYABLE_FUNCTIONS);
}

/** The working copy with `commands`; its length follows them unless the operator typed one. */
export function withEditorCommands(
  cue: CueItem,
  commands: VmixCommand[],
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
): CueItem {
  return cueWithCommands(cue, commands, inputs, defaultImageDurationSec, PLAYABLE_FUNCTIONS);
}

/** The command at `from` taken out and put in at `to`, the index of the entry it was dropped on. */
export function moveCommand<T>(list: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length)
    return [...list];
  const next = [...list];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

/** The channel "+ Add Overlay" takes: the lowest of 1-8 not in use yet, else 1. */
export function nextOverlayChannel(overlays: readonly CueOverlay[]): number {
  const used = new Set(overlays.map((o) => o.channel));
  for (let channel = 1; channel <= OVERLAY_CHANNELS; channel++)
    if (!used.has(channel)) return channel;
  return 1;
}

/** The icon of an entry of the editor's list. */
export function entryIcon(command: VmixCommand): string {
  if (isLineBreak(command)) return '📍';
  if (isTextLabel(command)) return '🔤';
  return rowIcon(command.vmixCommand);
}

/** The groups of the editor's "Change vMix Command": no lists, playlists or HTTP here. */
export const EDITOR_COMMAND_GROUPS = COMMAND_GROUPS.filter((group) =>
  ['transitions', 'previewProgram', 'transport', 'audio'].includes(group.key),
);

/** Another function for the command's input; the name and description say the function. */
export function changeFunction(
  command: VmixCommand,
  fn: string,
  inputFallback: string,
): VmixCommand {
  const title = commandInputTitle(command);
  return {
    ...command,
    vmixCommand: fn,
    name: `${rowIcon(fn)} ${fn}: ${title ?? inputFallback}`,
    description: `${fn} for ${title ?? inputFallback}`,
    apiCall: `Function=${fn}&Input=${command.inputKey || command.vmixInput}`,
  };
}

// The functions whose row icon names a re-targeted command; the others get 🎬.
const INPUT_CHANGE_ICONS = new Set([
  ...TRANSITIONS.slice(0, TRANSITIONS.indexOf('Merge') + 1),
  'PreviewInput',
  'ActiveInput',
  'Play',
  'Pause',
  'AudioOn',
  'AudioOff',
]);

/**
 * The command on another input. The picture is the new input's; without one the old picture
 * stays rather than none.
 */
export function retarget(command: VmixCommand, input: VmixInput): VmixCommand {
  const fn = command.vmixCommand;
  const icon = INPUT_CHANGE_ICONS.has(fn) ? rowIcon(fn) : '🎬';
  return {
    ...changeInput(command, input, safePicture(input.thumbnail) ?? command.thumbnail),
    name: `${icon} ${fn}: ${input.title}`,
  };
}

/** The list with a copy of command `id` right after it ("<name> (<copy word>)"). */
export function duplicateAfter(
  commands: readonly VmixCommand[],
  id: string,
  now: Date,
  copyWord: string,
): VmixCommand[] {
  const index = commands.findIndex((c) => c.id === id);
  if (index < 0) return [...commands];
  const original = commands[index]!;
  const copy: VmixCommand = {
    ...original,
    params: { ...(original.params ?? {}) },
    id: `cmd_${now.getTime()}_dup`,
    name: `${original.name} (${copyWord})`,
    created: now.toISOString(),
  };
  return [...commands.slice(0, index + 1), copy, ...commands.slice(index + 1)];
}

export interface RunSummary {
  ok: number;
  failed: number;
}

/**
 * Sends the commands one after another in list order, waiting `gapMs` after each (also after a
 * failed one) so that vMix has taken one before the next arrives.
 */
export async function executeInOrder(
  commands: readonly VmixCommand[],
  execute: (command: VmixCommand) => Promise<unknown>,
  sleep: (ms: number) => Promise<void>,
  gapMs = EXECUTE_ALL_GAP_MS,
): Promise<RunSummary> {
  const summary: RunSummary = { ok: 0, failed: 0 };
  for (const command of sendableCommands(commands)) {
    try {
      await execute(command);
      summary.ok++;
    } catch {
      summary.failed++;
    }
    await sleep(gapMs);
  }
  return summary;
}
