// Where a running show stands against its plan: how far behind or ahead it is, when it will
// end, what is left of the current cue and which cue comes next. Display only: computed from
// the plan's lengths, where the run is and the clock, never fed back into the run.
import { formatCueLength } from '../plan/lengthRule';

/** Where the run is, read off the engine at one moment. */
export interface RunPosition {
  /** Real time since the run began: pauses, held cues and late starts all in it. */
  runElapsedMs: number;
  /**
   * How far the current cue has run on the show clock: it stands still while paused and runs
   * on past the cue's length while its commands still hold it.
   */
  cueElapsedMs: number;
  /** The cue the run began at. */
  startIndex: number;
  /** How often the loop went back to the first cue since then. */
  laps: number;
  currentIndex: number;
}

export interface ShowStanding {
  /** Behind the plan (> 0) or ahead of it (< 0), in ms. */
  overUnderMs: number;
  /** What is left of the current cue's length. */
  remainingMs: number;
  /** From now to the end of the last cue, the loop left aside. */
  toEndMs: number;
  /** The cue after the current one (the first again at the end with the loop on), else null. */
  nextIndex: number | null;
}

const sum = (lengths: readonly number[], from: number, to: number) => {
  let total = 0;
  for (let i = Math.max(0, from); i < Math.min(lengths.length, to); i++) total += lengths[i] ?? 0;
  return total;
};

/**
 * Where the cue `index` starts in the plan, counted from the start of the run's first cue:
 * later cues of the same lap add the lengths between, each lap the whole rundown; a cue
 * before the first one (a jump back) lies before the run's start.
 */
export function plannedOffsetMs(
  lengthsMs: readonly number[],
  startIndex: number,
  laps: number,
  index: number,
): number {
  const lap = laps * sum(lengthsMs, 0, lengthsMs.length);
  return index >= startIndex
    ? lap + sum(lengthsMs, startIndex, index)
    : lap - sum(lengthsMs, index, startIndex);
}

/**
 * The show against its plan. The planned time up to now is the current cue's offset from the
 * run's start plus as much of the cue as has run, at most its length: a pause, a cue its
 * commands hold past its length and a cue that began late all put the show behind, a jump
 * forward puts it ahead.
 */
export function showStanding(
  lengthsMs: readonly number[],
  run: RunPosition,
  loop: boolean,
): ShowStanding {
  const { currentIndex } = run;
  const length = lengthsMs[currentIndex] ?? 0;
  const intoCue = Math.min(Math.max(0, run.cueElapsedMs), length);
  const planned = plannedOffsetMs(lengthsMs, run.startIndex, run.laps, currentIndex) + intoCue;
  const remainingMs = length - intoCue;
  const last = lengthsMs.length - 1;
  return {
    overUnderMs: run.runElapsedMs - planned,
    remainingMs,
    toEndMs: remainingMs + sum(lengthsMs, currentIndex + 1, lengthsMs.length),
    nextIndex: currentIndex < last ? currentIndex + 1 : loop && last >= 0 ? 0 : null,
  };
}

/** Within this much of the plan a show counts as on time. */
export const ON_TIME_MS = 5_000;
/** From this far behind the show is late, not merely behind. */
export const LATE_MS = 60_000;

export type StandingKind = 'ahead' | 'onTime' | 'behind' | 'late';

export function standingKind(overUnderMs: number): StandingKind {
  if (overUnderMs >= LATE_MS) return 'late';
  if (overUnderMs >= ON_TIME_MS) return 'behind';
  if (overUnderMs <= -ON_TIME_MS) return 'ahead';
  return 'onTime';
}

/** "+0:42" behind, "−1:05" ahead (a minus sign, not a hyphen), "0:00" on the dot. */
export function formatOverUnder(overUnderMs: number): string {
  const seconds = Math.round(overUnderMs / 1000);
  const span = formatCueLength(Math.abs(seconds));
  if (seconds > 0) return `+${span}`;
  if (seconds < 0) return `\u2212${span}`;
  return span;
}
