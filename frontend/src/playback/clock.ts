// Time as auto-playback reads it. Every wait of a run is measured on `now()` from the moment its
// cue or command started, so a late timer shortens the next wait instead of pushing the show.

/** The clock and the sleeps of auto-playback. */
export interface PlaybackClock {
  /**
   * Milliseconds on the page's monotonic clock: it never goes back, and a step of the wall
   * clock (a time sync) does not move it.
   */
  now(): number;
  /** Resolves after about `ms`; early or late by the timer's resolution, never by more. */
  sleep(ms: number): Promise<void>;
  /**
   * Where the sleeps are timed: the page's own timers, or a dedicated worker whose timers a
   * browser does not slow down while the tab is in the background.
   */
  readonly kind: 'main' | 'worker';
  dispose(): void;
}

/**
 * `now()` for a clock: the page's monotonic clock and nothing else.
 *
 * The wall clock is left out on purpose. A time sync steps it by seconds at a time while the
 * timers keep time, and such a step is no time the show spent: counting it would end the
 * current wait early and pass over cues. A machine's sleep counts where the timers themselves
 * come back late by it: where the monotonic clock runs on through a sleep (Chromium on
 * Windows), the first wait after it ends that much late and the run passes over what the sleep
 * took, as after a stalled page. Where it stands still through a sleep (Linux, macOS), the
 * timers stand still with it and the run goes on after the wake where it stood, as after a
 * pause: the page has no clock there that tells a sleep from a time sync.
 */
export const monotonicNow = (): number => performance.now();

/** Sleeps on the page's own timers. */
export function mainThreadClock(now: () => number = monotonicNow): PlaybackClock {
  return {
    now,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms))),
    kind: 'main',
    dispose: () => undefined,
  };
}
