/**
 * The plan header's stored date in ISO form (what the date field formats for the UI language),
 * and the show length derived from start and end.
 */

const pad2 = (n: number | string): string => String(n).padStart(2, '0');

/**
 * Stored `datum` → ISO date. "D.M.YYYY" and "DD.MM.YYYY" become "YYYY-MM-DD";
 * a value already in that form stays; anything else gives "" (no date).
 */
export function isoDate(stored: string | null | undefined): string {
  const text = (stored ?? '').trim();
  const dotted = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
  if (dotted) return `${dotted[3]}-${pad2(dotted[2]!)}-${pad2(dotted[1]!)}`;
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return text;
  return '';
}

/** Hours and minutes of a time text as minutes of the day; seconds are ignored. */
function minutesOf(time: string): number | null {
  const [hours, minutes] = time.split(':');
  if (hours === undefined || minutes === undefined) return null;
  const h = Number.parseInt(hours, 10);
  const m = Number.parseInt(minutes, 10);
  if (Number.isNaN(h) || Number.isNaN(m)) return null;
  return h * 60 + m;
}

/**
 * The show length from start to end: "<hours>:<mm>:00" from one hour on, else "<minutes>:00"
 * ("20:15"–"21:45" → "1:30:00", "20:15"–"20:40" → "25:00"). Null when either time is missing
 * or unreadable, or the end is not after the start (a show past midnight keeps its length).
 */
export function lengthFromTimes(
  von: string | null | undefined,
  bis: string | null | undefined,
): string | null {
  if (!von || !bis) return null;
  const start = minutesOf(von);
  const end = minutesOf(bis);
  if (start === null || end === null) return null;
  const diff = end - start;
  if (diff <= 0) return null;
  const hours = Math.floor(diff / 60);
  const minutes = diff % 60;
  return hours >= 1 ? `${hours}:${pad2(minutes)}:00` : `${minutes}:00`;
}
