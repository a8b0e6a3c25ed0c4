// The rules of auto-playback that need no clock: how long a command holds the run, which inputs
// a restart takes, what a MIDI plan action does, when a repeating schedule fires next.
import { PLAYABLE_FUNCTIONS } from '../catalog/functions';
import type { ExecCommand } from '../exec/executor';
import { commandInputTitle } from '../plan/commandEdits';
import { commandPlayMs, findInput } from '../plan/cueLength';
import type { VmixCommand } from '../model/plan';
import type { VmixInput } from '../model/vmix';

/** Captions and line breaks only lay out a cue's buttons; playback passes over them. */
export const isLayoutOnly = (command: Pick<VmixCommand, 'vmixCommand'>): boolean =>
  command.vmixCommand === 'LineBreak' || command.vmixCommand === 'TextLabel';

/** What a command's play time is read from besides the command: the inputs and a still's time. */
export interface PlayLengths {
  /** The main instance's inputs. */
  inputs: readonly VmixInput[];
  /** The effective `default_image_duration`, in seconds. */
  defaultImageDurationSec: number;
}

/**
 * The length of the clip a command starts, in ms, by the rule the cue's length from its
 * commands follows too (`commandPlayMs`). Commands that start no clip are instant.
 */
export function clipMs(command: VmixCommand, lengths: PlayLengths): number {
  if (!PLAYABLE_FUNCTIONS.has(command.vmixCommand)) return 0;
  return commandPlayMs(command, lengths.inputs, lengths.defaultImageDurationSec);
}

/**
 * How long the run waits after starting a command: its clip, less the `transitionOffset` with
 * which the next command may overlap it.
 */
export function commandWaitMs(command: VmixCommand, lengths: PlayLengths): number {
  const offset = Number(command.transitionOffset ?? 0);
  return Math.max(0, clipMs(command, lengths) - (Number.isFinite(offset) ? offset : 0));
}

/** When a command of a cue goes out by the plan, and how long the run waits after it. */
export interface PlannedCommand {
  command: VmixCommand;
  /** Its place in the cue's list. */
  index: number;
  /** From the cue's start: the waits of the commands before it added up. */
  offsetMs: number;
  waitMs: number;
}

/**
 * The plan of a cue's commands in their stored order: each goes out once the clips of the ones
 * before it have played. Captions and line breaks take no time and have no place in it. The
 * run follows this plan, and the views show its offsets.
 */
export function plannedCommands(
  commands: readonly VmixCommand[],
  lengths: PlayLengths,
): PlannedCommand[] {
  const planned: PlannedCommand[] = [];
  let offsetMs = 0;
  commands.forEach((command, index) => {
    if (isLayoutOnly(command)) return;
    const waitMs = commandWaitMs(command, lengths);
    planned.push({ command, index, offsetMs, waitMs });
    offsetMs += waitMs;
  });
  return planned;
}

/** Each command's planned offset from its cue's start by list place; null for layout items. */
export function commandOffsetsMs(
  commands: readonly VmixCommand[],
  lengths: PlayLengths,
): (number | null)[] {
  const offsets: (number | null)[] = commands.map(() => null);
  for (const { index, offsetMs } of plannedCommands(commands, lengths)) offsets[index] = offsetMs;
  return offsets;
}

/**
 * A cue's commands cut into steps: each step is the instant commands that set up a clip (texts,
 * overlays, audio) together with the command that starts it, and commands after the last clip
 * form a last step. When the run has been held up past a step's whole time, the step is passed
 * over as one, so that no text is set for a clip that is not fired.
 */
export interface CommandStep {
  commands: { command: VmixCommand; index: number }[];
  /** The wait after the step's last command. */
  waitMs: number;
}

export function commandSteps(
  commands: readonly VmixCommand[],
  lengths: PlayLengths,
): CommandStep[] {
  const steps: CommandStep[] = [];
  let current: CommandStep = { commands: [], waitMs: 0 };
  for (const { command, index, waitMs } of plannedCommands(commands, lengths)) {
    current.commands.push({ command, index });
    if (waitMs > 0) {
      current.waitMs = waitMs;
      steps.push(current);
      current = { commands: [], waitMs: 0 };
    }
  }
  if (current.commands.length > 0) steps.push(current);
  return steps;
}

/** The title a wait names the command's input by: the live input's, else the stored one. */
export const waitInputTitle = (command: VmixCommand, inputs: readonly VmixInput[]): string =>
  findInput(inputs, command.inputKey || command.vmixInput)?.title ||
  commandInputTitle(command) ||
  '';

/** The time a cue's commands plan to take: the sum of their waits. */
export const plannedCommandsMs = (commands: readonly VmixCommand[], lengths: PlayLengths): number =>
  commandSteps(commands, lengths).reduce((sum, step) => sum + step.waitMs, 0);

/** Input types a restart before the show puts back to their start (compared in lower case). */
export const RESTARTABLE_TYPES: ReadonlySet<string> = new Set([
  'video',
  'videolist',
  'powerpoint',
  'photos',
  'xaml',
  'browser',
]);

/** What a "midi-plan" action asks of auto-playback. */
export type PlanAction =
  | { kind: 'toggle' }
  | { kind: 'stop' }
  | { kind: 'jump'; index: number }
  | { kind: 'restart' }
  | { kind: 'none' };

/**
 * A MIDI plan action against the state it finds: `plan.next` goes to the cue after the current
 * one (the first when none is current), `plan.prev` to the one before it, `plan.cue` to the cue
 * numbered `param` from 1; a jump outside the list and an unknown action do nothing.
 */
export function planAction(
  action: string,
  param: string | number | undefined,
  state: { playing: boolean; currentIndex: number; cueCount: number },
): PlanAction {
  const { playing, currentIndex, cueCount } = state;
  const inList = (index: number): PlanAction =>
    index >= 0 && index < cueCount ? { kind: 'jump', index } : { kind: 'none' };
  switch (action) {
    case 'plan.toggle':
      return { kind: 'toggle' };
    case 'plan.play':
      return playing ? { kind: 'none' } : { kind: 'toggle' };
    case 'plan.pause':
      return playing ? { kind: 'toggle' } : { kind: 'none' };
    case 'plan.stop':
      return { kind: 'stop' };
    case 'plan.next':
      return inList(Math.max(-1, currentIndex) + 1);
    case 'plan.prev':
      return inList(Math.max(0, currentIndex - 1));
    case 'plan.cue': {
      const n = typeof param === 'number' ? param : Number.parseInt(String(param ?? ''), 10);
      return Number.isInteger(n) ? inList(n - 1) : { kind: 'none' };
    }
    case 'plan.restartinputs':
      return { kind: 'restart' };
    default:
      return { kind: 'none' };
  }
}

export type ScheduleRepeat = 'once' | 'hourly' | 'daily';

const REPEAT_MS: Record<Exclude<ScheduleRepeat, 'once'>, number> = {
  hourly: 3_600_000,
  daily: 86_400_000,
};

/**
 * The next start of a repeating schedule that fired at `atMs`: an hour or a day on, as often as
 * needed to lie after `nowMs` (a machine that slept through several starts fires once). A one-off
 * schedule has none.
 */
export function nextScheduledStart(
  atMs: number,
  repeat: ScheduleRepeat,
  nowMs: number,
): number | null {
  if (repeat === 'once') return null;
  const step = REPEAT_MS[repeat];
  const missed = Math.max(0, Math.floor((nowMs - atMs) / step));
  let next = atMs + (missed + 1) * step;
  while (next <= nowMs) next += step;
  return next;
}

/** The command an overlay switch sends through the executor. */
export function overlayCommand(fn: string, inputKey: string): ExecCommand {
  return inputKey
    ? {
        vmixCommand: fn,
        vmixInput: inputKey,
        params: {},
        name: fn,
        apiCall: `Function=${fn}&Input=${inputKey}`,
      }
    : { vmixCommand: fn, params: {}, name: fn, apiCall: `Function=${fn}` };
}
