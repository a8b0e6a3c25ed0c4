/**
 * What the UI language means outside the dictionaries: the document's `lang` (Greek
 * upper-casing drops accents only under "el", CJK glyph choice and screen readers follow it)
 * and how dates and times are written. Dates and times follow the UI language, never the
 * browser's locale, and times are always 24-hour: a control room reads "16:30:00", not "04:30 PM".
 */

// Our codes are the settings file's; CZ and DK are not ISO 639-1 (cs, da).
const BCP47: Record<string, string> = {
  EN: 'en-GB', // day before month and a 24-hour clock, as in the rest of Europe
  DE: 'de',
  ES: 'es',
  PT: 'pt',
  FR: 'fr',
  IT: 'it',
  NL: 'nl',
  FI: 'fi',
  SV: 'sv',
  DK: 'da',
  CZ: 'cs',
  SK: 'sk',
  HR: 'hr',
  HU: 'hu',
  RO: 'ro',
  EL: 'el',
  KO: 'ko',
  JA: 'ja',
  ZH: 'zh-CN',
  PL: 'pl',
};

/** The BCP 47 tag of a UI language code; an unknown code is German, as its texts are. */
export function htmlLang(code: string): string {
  return BCP47[code.toUpperCase()] ?? 'de';
}

// None of the 20 shipped languages runs right to left; a future Arabic or Hebrew one goes here.
const RIGHT_TO_LEFT = new Set<string>();

/** Writing direction of a UI language. */
export function htmlDir(code: string): 'ltr' | 'rtl' {
  return RIGHT_TO_LEFT.has(code.toUpperCase()) ? 'rtl' : 'ltr';
}

/** A time of day in the UI language, 24-hour, with seconds. */
export function formatTime(date: Date, code: string): string {
  return date.toLocaleTimeString(htmlLang(code), {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
}

type DatePart = 'day' | 'month' | 'year';

const SAMPLE = new Date(2026, 11, 15);

function dateFormat(code: string): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat(htmlLang(code), {
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
  });
}

/** The order in which the UI language writes day, month and year. */
export function dateOrder(code: string): DatePart[] {
  return dateFormat(code)
    .formatToParts(SAMPLE)
    .map((p) => p.type)
    .filter((type): type is DatePart => type === 'day' || type === 'month' || type === 'year');
}

/** A date (year, month 1-12, day) as the UI language writes it in digits. */
export function formatDate(year: number, month: number, day: number, code: string): string {
  return dateFormat(code).format(new Date(year, month - 1, day));
}

/** A sample date in the UI language's form, as the placeholder of an empty date field. */
export function datePlaceholder(code: string): string {
  return formatDate(2026, 12, 31, code);
}

/**
 * A date typed in the UI language's order (any separators) → [year, month, day], or null when
 * the three numbers do not make a real date. A date that starts with a four-digit year is read
 * as year-month-day in every language (ISO 8601, and what a pasted date often is).
 */
export function parseDate(text: string, code: string): [number, number, number] | null {
  const numbers = text.match(/\d+/g);
  if (!numbers || numbers.length !== 3) return null;
  const order: DatePart[] = numbers[0].length === 4 ? ['year', 'month', 'day'] : dateOrder(code);
  const value: Record<DatePart, number> = { day: 0, month: 0, year: 0 };
  order.forEach((part, i) => {
    value[part] = Number.parseInt(numbers[i]!, 10);
  });
  const { year, month, day } = value;
  if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1) return null;
  const check = new Date(year, month - 1, day);
  if (check.getMonth() !== month - 1 || check.getDate() !== day) return null;
  return [year, month, day];
}
