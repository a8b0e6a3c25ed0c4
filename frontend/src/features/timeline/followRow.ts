// The playing row stays in view: the timeline scrolls to it whenever it is not wholly visible,
// unless the operator has scrolled the timeline by hand (wheel, touch, the scroll bar, the
// scroll keys) within the last 10 s — they are reading ahead and the timeline must not pull
// them back. Only input events count as the operator's: a scroll the timeline makes itself
// raises scroll events but no wheel, touch, pointer or key event.
import { useEffect, useRef, type RefObject } from 'react';
import { isTypingTarget } from '../../ui/keyTargets';

/** How long a hand scroll keeps the timeline where the operator put it. */
export const HAND_SCROLL_HOLD_MS = 10_000;
/** How often the timeline looks whether the playing row is still in view. */
const FOLLOW_PERIOD_MS = 1_000;

const SCROLL_KEYS = new Set(['PageUp', 'PageDown', 'Home', 'End', 'ArrowUp', 'ArrowDown']);

export interface FollowInput {
  /** The playing row's top and height in the scrolled content's coordinates. */
  rowTop: number;
  rowHeight: number;
  scrollTop: number;
  viewHeight: number;
  now: number;
  /** When the operator last scrolled by hand, else null. */
  handScrolledAt: number | null;
}

/**
 * Where to scroll so that the playing row is in view (centred), or null to stay: the row is
 * wholly visible already, or the operator scrolled by hand within `HAND_SCROLL_HOLD_MS`.
 */
export function followScrollTop(input: FollowInput): number | null {
  const { rowTop, rowHeight, scrollTop, viewHeight, now, handScrolledAt } = input;
  if (handScrolledAt !== null && now - handScrolledAt < HAND_SCROLL_HOLD_MS) return null;
  const visible = rowTop >= scrollTop && rowTop + rowHeight <= scrollTop + viewHeight;
  if (visible) return null;
  // A row taller than the view shows its top.
  const centred = rowHeight >= viewHeight ? rowTop : rowTop - (viewHeight - rowHeight) / 2;
  return Math.max(0, Math.round(centred));
}

/** Where the playing row lies in the scroller's content, or an estimate while it is not drawn. */
function rowBox(scroller: HTMLElement, cueId: string, index: number) {
  const drawn = Array.from(scroller.querySelectorAll<HTMLElement>('tr[data-cue-id]'));
  const row = drawn.find((r) => r.dataset.cueId === cueId);
  if (row) {
    const box = row.getBoundingClientRect();
    const top = box.top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    return { rowTop: top, rowHeight: box.height };
  }
  // Long plans draw only the rows near the view: go by the drawn rows' mean height; the next
  // look, with the row drawn, centres it exactly.
  const mean = drawn.length
    ? drawn.reduce((sum, r) => sum + r.getBoundingClientRect().height, 0) / drawn.length
    : 72;
  return { rowTop: index * mean, rowHeight: mean };
}

/** Keeps the playing row of the scroller in view while a cue plays. */
export function useFollowPlayingRow(
  scrollRef: RefObject<HTMLElement | null>,
  playingCueId: string | null,
  playingIndex: number,
): void {
  const handScrolledAt = useRef<number | null>(null);

  useEffect(() => {
    const scroller = scrollRef.current;
    if (!scroller) return;
    const mark = () => {
      handScrolledAt.current = performance.now();
    };
    // A press on the scroller itself, not on a row, is one on its scroll bar.
    const onPointer = (event: PointerEvent) => {
      if (event.target === scroller) mark();
    };
    const onKey = (event: KeyboardEvent) => {
      if (SCROLL_KEYS.has(event.key) && !isTypingTarget(event.target)) mark();
    };
    scroller.addEventListener('wheel', mark, { passive: true });
    scroller.addEventListener('touchmove', mark, { passive: true });
    scroller.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      scroller.removeEventListener('wheel', mark);
      scroller.removeEventListener('touchmove', mark);
      scroller.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [scrollRef]);

  useEffect(() => {
    if (playingCueId === null || playingIndex < 0) return;
    const look = () => {
      const scroller = scrollRef.current;
      if (!scroller || scroller.clientHeight === 0) return;
      const target = followScrollTop({
        ...rowBox(scroller, playingCueId, playingIndex),
        scrollTop: scroller.scrollTop,
        viewHeight: scroller.clientHeight,
        now: performance.now(),
        handScrolledAt: handScrolledAt.current,
      });
      if (target !== null && Math.abs(target - scroller.scrollTop) >= 1)
        scroller.scrollTo({ top: target, behavior: 'smooth' });
    };
    look();
    const timer = setInterval(look, FOLLOW_PERIOD_MS);
    return () => clearInterval(timer);
  }, [scrollRef, playingCueId, playingIndex]);
}
