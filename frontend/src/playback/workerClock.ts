// A playback clock whose sleeps are timed in a dedicated worker. Chromium slows a background
// tab's timers to one a second, and chained ones to one a minute from about a minute hidden
// (Chromium 156), but leaves the timers of the tab's dedicated workers alone; the worker's answer
// reaches the page as a message, which no throttling holds back.
import { HELLO_ID, isWokeAnswer, type SleepRequest } from './clockProtocol';
import { mainThreadClock, monotonicNow, type PlaybackClock } from './clock';

/** What the clock needs of a worker: `Worker` has it, a test brings a stand-in. */
export interface ClockWorker {
  postMessage(message: SleepRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<unknown>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface WorkerClockOptions {
  now?: () => number;
  /** Starts the worker; by default the module worker built from `clockWorker.ts`. */
  makeWorker?: () => ClockWorker;
  /** How long a new worker may take to answer before the page's own timers take over. */
  answerTimeoutMs?: number;
}

/**
 * A started worker answers within milliseconds. Two seconds leaves room for a page that is busy
 * drawing a long plan while the worker starts; a worker that loads but never answers costs the
 * sleeps asked for until then at most that much.
 */
export const WORKER_ANSWER_TIMEOUT_MS = 2000;

const moduleWorker = (): ClockWorker =>
  new Worker(new URL('./clockWorker.ts', import.meta.url), { type: 'module' });

interface Sleeper {
  resolve: () => void;
  /** On `now()`: where a sleep handed over to the page's timers picks up. */
  due: number;
}

/**
 * Sleeps in one dedicated worker, matched by id. Falls back to `mainThreadClock()` when no
 * worker can be made (no `Worker`, or its construction is refused), when the worker reports an
 * error (its script did not load) or when it does not answer within `answerTimeoutMs`; sleeps
 * under way then finish on the page's timers at the time they were due. `kind` says which
 * clock times the sleeps.
 *
 * `dispose()` ends the worker; no sleep settles after it, including those asked for later: the
 * run that used the clock is over and must not go on.
 */
export function workerClock(options: WorkerClockOptions = {}): PlaybackClock {
  const now = options.now ?? monotonicNow;
  const sleepers = new Map<number, Sleeper>();
  let nextId = HELLO_ID + 1;
  let state: 'starting' | 'running' | 'fallen back' | 'disposed' = 'starting';
  let kind: PlaybackClock['kind'] = 'worker';
  let worker: ClockWorker | null = null;
  let fallback: PlaybackClock | null = null;
  let helloTimer: ReturnType<typeof setTimeout> | undefined;

  // Each sleep settles once: the first answer takes it out, a second finds nothing.
  const wake = (id: number) => {
    const sleeper = sleepers.get(id);
    if (!sleeper) return;
    sleepers.delete(id);
    sleeper.resolve();
  };

  const sleepOnPage = (id: number, ms: number) => {
    void fallback!.sleep(ms).then(() => wake(id));
  };

  const endWorker = () => {
    clearTimeout(helloTimer);
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    worker = null;
  };

  const fallBack = () => {
    if (state === 'fallen back' || state === 'disposed') return;
    state = 'fallen back';
    kind = 'main';
    endWorker();
    fallback = mainThreadClock(now);
    const at = now();
    for (const [id, sleeper] of sleepers) sleepOnPage(id, sleeper.due - at);
  };

  const ask = (id: number, ms: number) => {
    try {
      worker!.postMessage({ kind: 'sleep', id, ms });
    } catch {
      fallBack();
    }
  };

  try {
    worker = (options.makeWorker ?? moduleWorker)();
  } catch {
    worker = null; // no Worker here, or the page may not start one
  }
  if (worker) {
    worker.onmessage = (event) => {
      if (!isWokeAnswer(event.data)) return;
      if (state === 'starting') {
        state = 'running';
        clearTimeout(helloTimer);
      }
      wake(event.data.id);
    };
    worker.onerror = fallBack;
    helloTimer = setTimeout(() => {
      if (state === 'starting') fallBack();
    }, options.answerTimeoutMs ?? WORKER_ANSWER_TIMEOUT_MS);
    ask(HELLO_ID, 0);
  } else {
    fallBack();
  }

  return {
    now,
    sleep(ms) {
      if (state === 'disposed') return new Promise<void>(() => undefined);
      // As setTimeout reads a delay: not a finite number is 0.
      const wait = Number.isFinite(ms) ? Math.max(0, ms) : 0;
      return new Promise<void>((resolve) => {
        const id = nextId++;
        sleepers.set(id, { resolve, due: now() + wait });
        if (state === 'fallen back') sleepOnPage(id, wait);
        else ask(id, wait);
      });
    },
    get kind() {
      return kind;
    },
    dispose() {
      if (state === 'disposed') return;
      state = 'disposed';
      endWorker();
      sleepers.clear();
    },
  };
}
