// What the timeline, MIDI and the schedule ask of auto-playback. `idlePlayback` answers where no
// engine runs (tests of the views, a page without a plan).
import type { ScheduleRepeat } from './rules';
import type { RunPosition } from './standing';

export type { ScheduleRepeat } from './rules';

export interface PlaybackState {
  /** A run is going and its waits count. */
  playing: boolean;
  /** A run holds its current cue while its waits stand still. */
  paused: boolean;
  loop: boolean;
  /** The cue being played, while one is (also while paused). */
  currentCueId: string | null;
  /** Its position in the cue list, else -1. */
  currentIndex: number;
  /** What is left of the current cue's length, in whole seconds as ms, while one is current. */
  remainingMs: number | null;
  /** What the current cue's run waits for, while it waits for a clip or for vMix. */
  wait: PlaybackWait | null;
  /**
   * How long the current cue has run past its length, in whole seconds as ms, while it has a
   * length and is held past it; else null.
   */
  overMs: number | null;
  /** The scheduled start, while one is set. */
  schedule: PlaybackSchedule | null;
  /** The ☕ toggle of the timeline. */
  manualAwake: boolean;
  /** The machine is kept awake (and quitting refused) for any reason: toggle, run or schedule. */
  awake: boolean;
}

/**
 * A wait of the run: the clip a command started plays on (`clip`), or vMix has not answered a
 * command yet (`answer`).
 */
export interface PlaybackWait {
  kind: 'clip' | 'answer';
  /** The command's name. */
  command: string;
  /** The title of the command's input, '' when it has none. */
  input: string;
  /** The show-clock moment the clip's wait ends; null while waiting for an answer. */
  endsAt: number | null;
  /** What is left of the clip's wait, in whole seconds as ms; null while waiting for an answer. */
  leftMs: number | null;
}

export interface PlaybackSchedule {
  /** The next start, in ms since the epoch. */
  atMs: number;
  repeat: ScheduleRepeat;
}

export interface PlaybackApi {
  getState: () => PlaybackState;
  subscribe: (listener: () => void) => () => void;
  /** Pauses a playing run; else resumes it, or starts at the selected cue. */
  toggle(): void;
  stop(): void;
  setLoop(on: boolean): void;
  restartAllInputs(): Promise<void>;
  /** A fresh run at the cue (stopping a playing one first); never restarts the inputs. */
  jumpToCue(cueId: string): void;
  /**
   * Starts auto-playback at `atMs` (and again every hour or day); replaces a set schedule.
   * False when refused (a time not in the future, or while playing), with the warning shown.
   */
  setSchedule(atMs: number, repeat: ScheduleRepeat): boolean;
  cancelSchedule(): void;
  setManualAwake(on: boolean): void;
  /** Whether the playback engine runs here; the timeline disables what it cannot serve. */
  readonly available: boolean;
  /** Where the run is at this moment, while a cue is current (the show's standing). */
  position?: () => RunPosition | null;
  /** Where the run's sleeps are timed (shown to diagnostics), while an engine runs. */
  readonly clockKind?: 'main' | 'worker';
}

export const IDLE_STATE: PlaybackState = {
  playing: false,
  paused: false,
  loop: false,
  currentCueId: null,
  currentIndex: -1,
  remainingMs: null,
  wait: null,
  overMs: null,
  schedule: null,
  manualAwake: false,
  awake: false,
};

export const idlePlayback: PlaybackApi = {
  getState: () => IDLE_STATE,
  subscribe: () => () => undefined,
  toggle: () => undefined,
  stop: () => undefined,
  setLoop: () => undefined,
  restartAllInputs: () => Promise.resolve(),
  jumpToCue: () => undefined,
  setSchedule: () => false,
  cancelSchedule: () => undefined,
  setManualAwake: () => undefined,
  available: false,
};
