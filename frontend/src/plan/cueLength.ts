import { TIMED_FUNCTIONS } from '../catalog/functions';
import { playKind } from '../catalog/inputKinds';
import type { VmixCommand } from '../model/plan';
import type { VmixInput } from '../model/vmix';

/** A known input by key or by number as text. */
export function findInput(
  inputs: readonly VmixInput[],
  keyOrNumber: string | undefined,
): VmixInput | undefined {
  if (!keyOrNumber) return undefined;
  return inputs.find((input) => input.key === keyOrNumber || String(input.number) === keyOrNumber);
}

function snapshotDuration(command: Pick<VmixCommand, 'vmixInputData' | 'inputDuration'>): number {
  const data = command.vmixInputData as { duration?: unknown } | undefined;
  const duration = Number(data?.duration ?? command.inputDuration ?? 0);
  return Number.isFinite(duration) ? duration : 0;
}

function snapshotType(command: Pick<VmixCommand, 'vmixInputData'>): string | undefined {
  const data = command.vmixInputData as { type?: unknown } | null | undefined;
  return typeof data?.type === 'string' ? data.type : undefined;
}

/** The duration of a command's input in ms: the live input's, else the snapshot taken with it. */
export function inputDurationMs(command: VmixCommand, inputs: readonly VmixInput[]): number {
  const live = findInput(inputs, command.inputKey || command.vmixInput);
  return live ? live.duration : snapshotDuration(command);
}

/**
 * How long a command plays in ms, once it has put its input up. Playback waits this long after
 * a playable command, and a cue's length from its commands adds these up, so both read it here.
 *
 * - An input that plays to an end (a video or audio file, a list's item): its stored duration,
 *   else its input's when that is at least a second (stills report 0 or a few ms), else the
 *   default image duration.
 * - A live source or a still (a camera, the replay input, a colour, a title, an image): the
 *   default image duration, or a length set for the command by hand. A stored length that is
 *   only the input's own `duration` copied when the command was made (60 s of a replay
 *   recording) is not a play time and does not count.
 * - No input type known: as an input that plays to an end.
 */
export function commandPlayMs(
  command: VmixCommand,
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
): number {
  const imageMs = Math.max(0, defaultImageDurationSec) * 1000;
  const saved = Number(command.savedDurationMs ?? 0);
  const stored = Number.isFinite(saved) && saved > 0 ? saved : 0;
  const live = findInput(inputs, command.inputKey || command.vmixInput);
  if (playKind(live?.type ?? snapshotType(command)) === 'live')
    return stored > 0 && stored !== snapshotDuration(command) ? stored : imageMs;
  if (stored > 0) return stored;
  const input = live ? live.duration : snapshotDuration(command);
  return input >= 1000 ? input : imageMs;
}

/** Seconds as "<minutes>:<ss>", minutes not capped at 59. */
export function minutesSeconds(totalSeconds: number): string {
  const seconds = Math.max(0, Math.round(totalSeconds));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/** "+m:ss": when a command goes out, from its cue's start. */
export const offsetText = (ms: number): string => `+${minutesSeconds(ms / 1000)}`;

/**
 * The cue length its commands add up to ("12:05"), or null when none of them plays for a
 * length. The timeline counts transitions, program, quick play and list selections; the cue
 * editor passes the wider set that auto-playback waits for.
 */
export function lengthFromCommands(
  commands: readonly VmixCommand[],
  inputs: readonly VmixInput[],
  defaultImageDurationSec: number,
  counted: ReadonlySet<string> = TIMED_FUNCTIONS,
): string | null {
  const timed = commands.filter((command) => counted.has(command.vmixCommand));
  if (timed.length === 0) return null;
  const ms = timed.reduce(
    (sum, command) => sum + commandPlayMs(command, inputs, defaultImageDurationSec),
    0,
  );
  return minutesSeconds(ms / 1000);
}
