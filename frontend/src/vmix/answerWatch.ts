// How fast the main vMix answers the page's sends. Every function the executor sends to it is
// timed here, whoever fired it (auto-playback, a button, the cue editor, a tablet); a vMix that
// answers late is named in the header while it lasts.

/** An answer slower than this is late: vMix answers a function within milliseconds. */
export const SLOW_ANSWER_MS = 1000;
/** A late vMix is named until its answers have been back under a second for this long. */
export const FAST_AGAIN_MS = 5000;

export interface AnswerTime {
  /** When the answer came, in the watch's clock's ms. */
  at: number;
  /** How long the send took. */
  ms: number;
}

/**
 * The late answer to name, in ms, or null while vMix keeps time: the newest answer that took
 * more than a second, unless every answer since has been under a second and the first of those
 * came at least `FAST_AGAIN_MS` ago. With no answer since, it stays named: nothing says vMix
 * got faster.
 */
export function lateAnswerMs(answers: readonly AnswerTime[], now: number): number | null {
  let last = -1;
  for (let i = answers.length - 1; i >= 0; i--) {
    if ((answers[i]?.ms ?? 0) > SLOW_ANSWER_MS) {
      last = i;
      break;
    }
  }
  const late = answers[last];
  if (!late) return null;
  const fastAgain = answers[last + 1];
  if (fastAgain && now - fastAgain.at >= FAST_AGAIN_MS) return null;
  return late.ms;
}

export interface AnswerWatchClock {
  now: () => number;
  setTimeout: (run: () => void, ms: number) => unknown;
}

const browserClock: AnswerWatchClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
};

/** Times sends and keeps `lateMs` for the views (a store for `useSyncExternalStore`). */
export class AnswerWatch {
  private answers: AnswerTime[] = [];
  private lateMs: number | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly clock: AnswerWatchClock = browserClock) {}

  /** The late answer to name in ms, or null. */
  getLateMs = (): number | null => this.lateMs;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Runs one send and counts how long vMix took to answer it, failed or not. */
  async time<T>(send: () => Promise<T>): Promise<T> {
    const started = this.clock.now();
    try {
      return await send();
    } finally {
      this.record(this.clock.now() - started);
    }
  }

  record(ms: number): void {
    const at = this.clock.now();
    const answer = { at, ms };
    // Only the newest late answer and the first answer after it decide.
    if (ms > SLOW_ANSWER_MS) this.answers = [answer];
    else if (this.answers.length === 1) this.answers.push(answer);
    else return;
    this.update();
    // The first answer under a second after a late one: look again once it has lasted.
    if (this.answers.length === 2) this.clock.setTimeout(() => this.update(), FAST_AGAIN_MS + 50);
  }

  private update(): void {
    const next = lateAnswerMs(this.answers, this.clock.now());
    if (next === this.lateMs) return;
    this.lateMs = next;
    for (const listener of [...this.listeners]) listener();
  }
}
