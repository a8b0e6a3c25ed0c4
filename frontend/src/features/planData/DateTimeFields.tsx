import { useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import { datePlaceholder, formatDate, parseDate } from '../../i18n/locale';
import { isoDate } from './dateLength';

// Text fields rather than the browser's date and time controls: those follow the browser's
// locale (a German plan showed "04:30:00 PM" and "12/15/2026"), these the UI language.

/** The stored `datum` as the UI language writes it; "" when it is no date. */
function shownDate(stored: string | null | undefined, language: string): string {
  const iso = isoDate(stored);
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return match ? formatDate(Number(match[1]), Number(match[2]), Number(match[3]), language) : '';
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/**
 * The plan's date in the UI language's form. Every edit that reads as a real date (or an
 * emptied field) is stored at once as "DD.MM.YYYY"; a half-typed date stays in the field only.
 */
export function DateField({
  value,
  onChange,
  testId,
}: {
  value: string | null | undefined;
  onChange: (stored: string) => void;
  testId?: string;
}) {
  const { language } = useI18n();
  const [text, setText] = useState(() => shownDate(value, language));
  const [seen, setSeen] = useState({ value, language });
  // A date changed elsewhere (another plan, another language) replaces what the field shows;
  // the echo of the field's own edit does not.
  if (seen.value !== value || seen.language !== language) {
    setSeen({ value, language });
    const typed = parseDate(text, language);
    const typedIso = typed ? `${typed[0]}-${pad2(typed[1])}-${pad2(typed[2])}` : '';
    if (seen.language !== language || typedIso !== isoDate(value))
      setText(shownDate(value, language));
  }
  const invalid = text.trim() !== '' && parseDate(text, language) === null;
  return (
    <input
      type="text"
      inputMode="numeric"
      data-testid={testId}
      value={text}
      placeholder={datePlaceholder(language)}
      aria-invalid={invalid}
      className={invalid ? 'invalid' : undefined}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        if (next.trim() === '') {
          onChange('');
          return;
        }
        const date = parseDate(next, language);
        if (date) onChange(`${pad2(date[2])}.${pad2(date[1])}.${date[0]}`);
      }}
    />
  );
}

const TIME = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/;

/** Whether a text is a 24-hour time of day ("9:30", "20:15:00"). */
export function isTime(text: string): boolean {
  const match = TIME.exec(text.trim());
  if (!match) return false;
  return Number(match[1]) < 24 && Number(match[2]) < 60 && Number(match[3] ?? 0) < 60;
}

/**
 * A start or end time, always 24-hour. A complete time (or an emptied field) is stored at once
 * as typed; a half-typed one stays in the field only.
 */
export function TimeField({
  value,
  onChange,
  testId,
}: {
  value: string | null | undefined;
  onChange: (stored: string) => void;
  testId?: string;
}) {
  const [text, setText] = useState(value ?? '');
  const [seen, setSeen] = useState(value);
  if (seen !== value) {
    setSeen(value);
    if ((value ?? '') !== text.trim()) setText(value ?? '');
  }
  const invalid = text.trim() !== '' && !isTime(text);
  return (
    <input
      type="text"
      inputMode="numeric"
      data-testid={testId}
      value={text}
      placeholder="HH:MM:SS"
      aria-invalid={invalid}
      className={`pd-mono${invalid ? ' invalid' : ''}`}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        if (next.trim() === '' || isTime(next)) onChange(next.trim());
      }}
    />
  );
}
