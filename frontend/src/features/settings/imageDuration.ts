/** Longest default duration for images and cameras, in seconds (one hour). */
export const MAX_IMAGE_DURATION_S = 3600;
/** What an empty or zero entry without ":" means: the shipped default of five seconds. */
export const FALLBACK_IMAGE_DURATION_S = 5;

function wholeNumber(text: string): number {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isNaN(n) ? 0 : n;
}

/**
 * Reads the default image duration field. "m:ss" gives m × 60 + s (a part that
 * is not a number counts 0); any other text is read as whole seconds, where an
 * empty or zero entry means 5. With ":" a zero stays zero, so "0:00" is the
 * only way to store 0. The result lies in 0..3600.
 */
export function parseImageDuration(text: string): number {
  let seconds: number;
  if (text.includes(':')) {
    const [minutes = '', secs = ''] = text.split(':');
    seconds = wholeNumber(minutes) * 60 + wholeNumber(secs);
  } else {
    seconds = wholeNumber(text);
    if (seconds === 0) seconds = FALLBACK_IMAGE_DURATION_S;
  }
  return Math.min(MAX_IMAGE_DURATION_S, Math.max(0, seconds));
}

/** Seconds as "m:ss" (minutes unpadded, e.g. 8 → "0:08", 3600 → "60:00"). */
export function formatImageDuration(seconds: number): string {
  const total = Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return `${minutes}:${String(rest).padStart(2, '0')}`;
}
