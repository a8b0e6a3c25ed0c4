import { describe, expect, it } from 'vitest';
import { LANGUAGES } from '../languages';
import { formatTime, htmlLang, parseDate } from '../locale';

describe('the UI language outside the dictionaries', () => {
  it.each([
    ['EN', 'en-GB'],
    ['CZ', 'cs'],
    ['DK', 'da'],
    ['EL', 'el'],
    ['ja', 'ja'],
    ['XX', 'de'],
  ])('tags %s as %s', (code, tag) => {
    expect(htmlLang(code)).toBe(tag);
  });

  it('writes times on a 24-hour clock in every language', () => {
    const afternoon = new Date(2026, 11, 15, 16, 30, 5);
    const times = LANGUAGES.map(({ code }) => [code, formatTime(afternoon, code)]);
    for (const [code, text] of times) expect(text, code).toMatch(/^16[:.]30[:.]05$/);
  });

  it.each([
    ['DE', '24.12.2026', [2026, 12, 24]],
    ['EN', '24/12/2026', [2026, 12, 24]],
    ['JA', '2026/12/24', [2026, 12, 24]],
    ['HU', '2026. 12. 24.', [2026, 12, 24]],
    ['FR', '2026-12-24', [2026, 12, 24]], // ISO in any language
    ['DE', '31.02.2026', null], // no such day
    ['EN', '12/24/2026', null], // US order is not English here
    ['DE', '24.12.', null],
  ])('reads a %s date "%s"', (code, text, date) => {
    expect(parseDate(text, code)).toEqual(date);
  });
});
