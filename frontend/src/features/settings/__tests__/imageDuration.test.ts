import { describe, expect, it } from 'vitest';
import { formatImageDuration, parseImageDuration } from '../imageDuration';

describe('default image duration field', () => {
  it.each([
    ['0', 5],
    ['', 5],
    ['0:00', 0],
    ['75:00', 3600],
    ['1:30', 90],
    ['0:08', 8],
    ['12', 12],
    ['abc', 5],
    ['x:20', 20],
    ['2:y', 120],
    ['-7', 0],
    ['9999', 3600],
  ])('reads %j as %i seconds', (text, seconds) => {
    expect(parseImageDuration(text)).toBe(seconds);
  });

  it.each([
    [8, '0:08'],
    [0, '0:00'],
    [90, '1:30'],
    [3600, '60:00'],
  ])('shows %i seconds as %s', (seconds, text) => {
    expect(formatImageDuration(seconds)).toBe(text);
  });
});
