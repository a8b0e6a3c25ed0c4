import { describe, expect, it } from 'vitest';
import { followScrollTop, HAND_SCROLL_HOLD_MS, type FollowInput } from '../followRow';

// A 600 px view over rows of 60 px; the clock stands at 100 s.
const view = (fields: Partial<FollowInput>): FollowInput => ({
  rowTop: 0,
  rowHeight: 60,
  scrollTop: 0,
  viewHeight: 600,
  now: 100_000,
  handScrolledAt: null,
  ...fields,
});

describe('the timeline follows the playing row', () => {
  it.each([
    ['a row in view stays put', view({ rowTop: 300 }), null],
    ['a row below the view is centred', view({ rowTop: 1200 }), 1200 - 270],
    ['a row cut off at the bottom is centred', view({ rowTop: 570 }), 570 - 270],
    [
      'a row above the view is centred, never above the top',
      view({ rowTop: 60, scrollTop: 900 }),
      0,
    ],
    ['a row taller than the view shows its top', view({ rowTop: 2000, rowHeight: 700 }), 2000],
    [
      'a hand scroll 9.9 s ago holds the view',
      view({ rowTop: 1200, handScrolledAt: 100_000 - (HAND_SCROLL_HOLD_MS - 100) }),
      null,
    ],
    [
      'a hand scroll 10 s ago no longer does',
      view({ rowTop: 1200, handScrolledAt: 100_000 - HAND_SCROLL_HOLD_MS }),
      930,
    ],
  ])('%s', (_, input, expected) => {
    expect(followScrollTop(input)).toBe(expected);
  });
});
