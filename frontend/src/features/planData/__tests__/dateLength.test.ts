import { describe, expect, it } from 'vitest';
import { isoDate, lengthFromTimes } from '../dateLength';

describe('plan header date and length', () => {
  it.each([
    // stored date → ISO date
    { fn: isoDate, input: ['3.7.2025'], out: '2025-07-03' },
    { fn: isoDate, input: ['24.12.2025'], out: '2025-12-24' },
    { fn: isoDate, input: ['2025-07-03'], out: '2025-07-03' },
    { fn: isoDate, input: ['garbage'], out: '' },
    { fn: isoDate, input: ['3.7.25'], out: '' },
    { fn: isoDate, input: [undefined], out: '' },
    // von, bis → length; null leaves the stored length alone
    { fn: lengthFromTimes, input: ['20:15', '21:45'], out: '1:30:00' },
    { fn: lengthFromTimes, input: ['20:15', '20:40'], out: '25:00' },
    { fn: lengthFromTimes, input: ['20:15', '21:45:30'], out: '1:30:00' },
    { fn: lengthFromTimes, input: ['16:30:00', '19:05:00'], out: '2:35:00' },
    { fn: lengthFromTimes, input: ['23:00', '01:00'], out: null },
    { fn: lengthFromTimes, input: ['20:15', '20:15:59'], out: null },
    { fn: lengthFromTimes, input: ['20:15', ''], out: null },
    { fn: lengthFromTimes, input: ['abc', '21:00'], out: null },
  ] as {
    fn: (...args: (string | undefined)[]) => string | null;
    input: (string | undefined)[];
    out: string | null;
  }[])('$fn.name($input) → $out', ({ fn, input, out }) => {
    expect(fn(...input)).toBe(out);
  });
});
