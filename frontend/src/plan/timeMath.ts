/**
 * The timeline's own time arithmetic, used for display and exports. It never writes
 * `zeit`/`zeit_bis` back: the backend recomputes those (with times of day that wrap at
 * midnight) whenever the cue list changes. Here hours run on past midnight instead
 * (24:10:00). Lengths are read by the rule the backend shares (plan/lengthRule.ts).
 */
import { cueLengthOrZero, formatCueLength, parseCueLength } from './lengthRule';

export const DEFAULT_SHOW_START = '16:30:00';

/** The leading integer of a text (blanks and a sign allowed before it), else 0. */
function leadingInt(text: string | undefined): number {
  const match = /^\s*([+-]?\d+)/.exec(text ?? '');
  return match?.[1] === undefined ? 0 : Number.parseInt(match[1], 10);
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** Seconds as HH:MM:SS without wrapping at midnight (24:10:00, 100:00:00). */
export function formatClock(seconds: number): string {
  const sign = seconds < 0 ? '-' : '';
  const total = Math.abs(Math.trunc(seconds));
  const hours = Math.floor(total / 3600);
  return `${sign}${pad2(hours)}:${pad2(Math.floor(total / 60) % 60)}:${pad2(total % 60)}`;
}

/** Hours, minutes and seconds of a clock text, each read leniently. */
function clockSeconds(text: string): number {
  const [hours, minutes, seconds] = text.split(':');
  return leadingInt(hours) * 3600 + leadingInt(minutes) * 60 + leadingInt(seconds);
}

export interface CueTimes {
  start: string;
  end: string;
}

/**
 * Start and end of every cue as the timeline shows them: the first starts at the header's
 * `von` (16:30:00 when empty) and each runs for its `laenge` (a text that is no length runs
 * 0:00). The stored times are not used.
 */
export function displayedTimes(
  von: string | null | undefined,
  cues: readonly { laenge?: string | null }[],
): CueTimes[] {
  const start = (von ?? '').trim() === '' ? DEFAULT_SHOW_START : (von ?? '');
  let t = clockSeconds(start);
  return cues.map((cue) => {
    const times = { start: formatClock(t), end: '' };
    t += cueLengthOrZero(cue.laenge);
    times.end = formatClock(t);
    return times;
  });
}

/**
 * The header's `laenge` for its `von` and `bis` (hours and minutes; seconds are ignored):
 * "1:00:00" for an hour or more, "15:00" below. null when either is empty or `bis` is not
 * after `von` — the length then stays as it is.
 */
export function headerLength(
  von: string | null | undefined,
  bis: string | null | undefined,
): string | null {
  if (!von?.trim() || !bis?.trim()) return null;
  const minutesOf = (text: string) => {
    const [hours, minutes] = text.split(':');
    return leadingInt(hours) * 60 + leadingInt(minutes);
  };
  const minutes = minutesOf(bis) - minutesOf(von);
  if (minutes <= 0) return null;
  if (minutes >= 60) return `${Math.floor(minutes / 60)}:${pad2(minutes % 60)}:00`;
  return `${minutes}:00`;
}

/**
 * End time proposed for a new cue before the backend recalculates: the previous cue's
 * `zeit_bis` (or 00:00:00) plus two minutes, hours not wrapped.
 */
export function proposedEndTime(previousEnd: string | null | undefined): string {
  const end = previousEnd?.trim() ? previousEnd : '00:00:00';
  return formatClock(clockSeconds(end) + 120);
}

/**
 * The footer's total: the last shown end minus the first shown start, as h:mm:ss from an hour
 * up, else m:ss ("0:00" without cues).
 */
export function totalDuration(times: readonly CueTimes[]): string {
  const first = times[0];
  const last = times[times.length - 1];
  if (!first || !last) return '0:00';
  const seconds = Math.max(0, clockSeconds(last.end) - clockSeconds(first.start));
  const hours = Math.floor(seconds / 3600);
  const mmss = `${pad2(Math.floor(seconds / 60) % 60)}:${pad2(seconds % 60)}`;
  return hours > 0 ? `${hours}:${mmss}` : `${Math.floor(seconds / 60)}:${pad2(seconds % 60)}`;
}

/**
 * The show's planned length in seconds: from its `von` to its `bis` when both are set (the rule
 * that writes `laenge`), else its stored `laenge`; null when the plan data gives none.
 */
export function plannedShowSeconds(
  header: { von?: string | null; bis?: string | null; laenge?: string | null } | null | undefined,
): number | null {
  const fromTimes = headerLength(header?.von, header?.bis);
  const seconds = parseCueLength(fromTimes ?? header?.laenge);
  return seconds === null || seconds <= 0 ? null : seconds;
}

export interface RundownAgainstPlan {
  /** The rundown's total, as the footer shows it ("1:02:30"). */
  total: string;
  /** How much longer (> 0) or shorter (< 0) than planned, in seconds. */
  differenceSeconds: number;
  /** The difference without its sign ("2:30"). */
  difference: string;
}

/**
 * The rundown's total (the sum of its cues' lengths) against the plan data's planned length;
 * null when no length is planned or both agree.
 */
export function rundownAgainstPlan(
  header: { von?: string | null; bis?: string | null; laenge?: string | null } | null | undefined,
  cues: readonly { laenge?: string | null }[],
): RundownAgainstPlan | null {
  const planned = plannedShowSeconds(header);
  if (planned === null) return null;
  const totalSeconds = cues.reduce((sum, cue) => sum + cueLengthOrZero(cue.laenge), 0);
  const differenceSeconds = totalSeconds - planned;
  if (differenceSeconds === 0) return null;
  return {
    total: formatCueLength(totalSeconds),
    differenceSeconds,
    difference: formatCueLength(Math.abs(differenceSeconds)),
  };
}
