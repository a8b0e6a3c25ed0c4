/**
 * The one rule for a cue's `laenge`, the same as the backend's `parseDuration` (plan/timeline.h);
 * both sides test it against plan/tests/data/cue_lengths.json. Blanks around the text and its
 * parts are dropped and an apostrophe is a colon; one part is minutes ("230" = 3:50:00), two
 * are minutes and seconds ("90:00", "60'00"), three hours, minutes and seconds. Parts are ASCII
 * digits only (at most 9), seconds and the minutes of three parts stay below 60, and the whole
 * stays within MAX_CUE_LENGTH_SECONDS. Empty is 0.
 *
 * A text that is no length ("1:60", "0:-3", "1e9", "99:99:99") counts as 0:00 wherever a
 * length is counted: the backend's times, the timeline and auto-playback.
 */

/** 23:59:59: no show has a cue of a day, and a typo must not hold a run for days. */
export const MAX_CUE_LENGTH_SECONDS = 24 * 3600 - 1;

// The blanks the backend trims (core/text.h): not the wider set of String.prototype.trim.
const BLANKS = /^[ \t\r\n\v\f]+|[ \t\r\n\v\f]+$/g;
const PART = /^\d{1,9}$/;

/** The length in seconds, or null when the text is no length. */
export function parseCueLength(laenge: string | null | undefined): number | null {
  const text = (laenge ?? '').replace(BLANKS, '');
  if (text === '') return 0;
  const parts = text.replaceAll("'", ':').split(':');
  if (parts.length > 3) return null;
  const numbers: number[] = [];
  for (const part of parts) {
    const digits = part.replace(BLANKS, '');
    if (!PART.test(digits)) return null;
    numbers.push(Number(digits));
  }
  let seconds: number;
  if (numbers.length === 1) {
    seconds = numbers[0]! * 60;
  } else if (numbers.length === 2) {
    if (numbers[1]! > 59) return null;
    seconds = numbers[0]! * 60 + numbers[1]!;
  } else {
    if (numbers[1]! > 59 || numbers[2]! > 59) return null;
    seconds = numbers[0]! * 3600 + numbers[1]! * 60 + numbers[2]!;
  }
  return seconds <= MAX_CUE_LENGTH_SECONDS ? seconds : null;
}

/** Whether the text is a length (an empty one is: it counts 0:00 and is not marked). */
export const isCueLength = (laenge: string | null | undefined): boolean =>
  parseCueLength(laenge) !== null;

/** The seconds a cue runs for: its length, 0 when it has none or none that can be read. */
export const cueLengthOrZero = (laenge: string | null | undefined): number =>
  parseCueLength(laenge) ?? 0;

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** Seconds as m:ss below an hour ("5:00", "0:44"), h:mm:ss from an hour ("3:50:00"). */
export function formatCueLength(seconds: number): string {
  const total = Math.max(0, Math.trunc(seconds));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor(total / 60) % 60;
  const rest = pad2(total % 60);
  return hours > 0 ? `${hours}:${pad2(minutes)}:${rest}` : `${minutes}:${rest}`;
}

/**
 * The form the cue editor writes for what the operator typed ("230" → "3:50:00", "5" → "5:00"),
 * so that every reader sees the same length; null for a text that is no length. Empty stays
 * empty.
 */
export function canonicalCueLength(laenge: string | null | undefined): string | null {
  const seconds = parseCueLength(laenge);
  if (seconds === null) return null;
  return (laenge ?? '').replace(BLANKS, '') === '' ? '' : formatCueLength(seconds);
}
