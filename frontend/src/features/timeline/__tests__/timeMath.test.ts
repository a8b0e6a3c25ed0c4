import { describe, expect, it } from 'vitest';
import { displayedTimes, formatClock, headerLength, proposedEndTime } from '../timeMath';

describe('formatClock', () => {
  it.each([
    [0, '00:00:00'],
    [59400, '16:30:00'],
    [87000, '24:10:00'],
    [360000, '100:00:00'],
    [-60, '-00:01:00'],
  ])('shows %i as %s', (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});

describe('displayedTimes', () => {
  it.each([
    [
      'runs past midnight without wrapping',
      '23:30:00',
      ['30:00', '30:00'],
      [
        ['23:30:00', '24:00:00'],
        ['24:00:00', '24:30:00'],
      ],
    ],
    ['starts at 16:30:00 without von', '', ['5'], [['16:30:00', '16:35:00']]],
    [
      'counts a text that is no length as 0:00',
      '20:00:00',
      ['99:99:99', '0:-3', '230'],
      [
        ['20:00:00', '20:00:00'],
        ['20:00:00', '20:00:00'],
        ['20:00:00', '23:50:00'],
      ],
    ],
    ['reads a start with a suffix leniently', '16:30 Uhr', ['10:00'], [['16:30:00', '16:40:00']]],
    [
      'takes H:MM',
      '9:05',
      ["1'30", ''],
      [
        ['09:05:00', '09:06:30'],
        ['09:06:30', '09:06:30'],
      ],
    ],
  ])('%s', (_, von, lengths, expected) => {
    const times = displayedTimes(
      von,
      lengths.map((laenge) => ({ laenge })),
    );
    expect(times.map((t) => [t.start, t.end])).toEqual(expected);
  });

  it('ignores the stored times', () => {
    const cue = { laenge: '01:00', zeit: '99:99:99', zeit_bis: '' };
    expect(displayedTimes('10:00', [cue])).toEqual([{ start: '10:00:00', end: '10:01:00' }]);
  });
});

describe('headerLength', () => {
  it.each([
    ['16:30:00', '17:30:00', '1:00:00'],
    ['16:30', '16:45', '15:00'],
    ['16:30:59', '16:35:00', '5:00'],
    ['08:00', '20:05', '12:05:00'],
    ['16:30', '16:30', null],
    ['23:00', '01:00', null],
    ['', '17:00', null],
    ['16:00', ' ', null],
  ])('from %j to %j gives %j', (von, bis, laenge) => {
    expect(headerLength(von, bis)).toBe(laenge);
  });
});

describe('proposedEndTime', () => {
  it.each([
    ['16:35:00', '16:37:00'],
    ['23:59:30', '24:01:30'],
    ['', '00:02:00'],
    [undefined, '00:02:00'],
  ])('after %j proposes %s', (previous, proposed) => {
    expect(proposedEndTime(previous)).toBe(proposed);
  });
});
