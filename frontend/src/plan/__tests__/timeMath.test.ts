import { describe, expect, it } from 'vitest';
import {
  displayedTimes,
  formatClock,
  headerLength,
  proposedEndTime,
  rundownAgainstPlan,
} from '../timeMath';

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

describe('the rundown against the planned length', () => {
  const cues = (...laengen: string[]) => laengen.map((laenge) => ({ laenge }));
  it.each([
    // 20:00–21:00 planned, 1:02:30 in the rundown.
    [{ von: '20:00', bis: '21:00' }, cues('30:00', '32:30'), '1:02:30', 150, '2:30'],
    [{ von: '20:00:00', bis: '20:45:00', laenge: '9:99' }, cues('40:00'), '40:00', -300, '5:00'],
    // Without both times the stored length counts; a broken length of a cue counts 0:00.
    [{ laenge: '1:00:00' }, cues('45:00', 'x'), '45:00', -900, '15:00'],
    [{ von: '23:00', bis: '01:00', laenge: "60'00" }, cues('1:00:10'), '1:00:10', 10, '0:10'],
  ])('%j with %j', (header, list, total, seconds, difference) => {
    expect(rundownAgainstPlan(header, list)).toEqual({
      total,
      differenceSeconds: seconds,
      difference,
    });
  });

  it.each([
    ['no planned length', {}, cues('5:00')],
    ['an unreadable one', { laenge: 'abc' }, cues('5:00')],
    ['both agree', { von: '20:15', bis: '20:40' }, cues('20:00', '5:00')],
  ])('says nothing with %s', (_, header, list) => {
    expect(rundownAgainstPlan(header, list)).toBeNull();
  });
});
