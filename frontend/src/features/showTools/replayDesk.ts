// The instant replay's sends and their guards, outside the panel so that the replay keys work
// while it is closed. A replay is three functions in a fixed rhythm, not a stored command: each
// goes out as a plain function through the executor's send.
import type { VmixApiService, VmixParams } from '../../vmix/VmixApiService';

/** vMix takes a camera change or a mark only after this gap before the next replay function. */
export const REPLAY_STEP_MS = 80;
/** vMix reports the new replay state in its document a moment after the function. */
export const REPLAY_REFRESH_MS = 150;
/** The stop of recording waits this long for its confirming second click. */
export const STOP_ARM_MS = 4000;

export type ReplayProblem =
  | { kind: 'noService' }
  | { kind: 'notRecording' }
  | { kind: 'failed'; fn: string }
  | { kind: 'error'; message: string };

/** The problem as the session log writes it (English, whatever the UI language). */
export function problemLogText(problem: ReplayProblem): string {
  switch (problem.kind) {
    case 'noService':
      return 'vMix service not available';
    case 'notRecording':
      return 'Replay recording is off — start recording first';
    case 'failed':
      return `${problem.fn} failed`;
    case 'error':
      return problem.message;
  }
}

export interface ReplayDeskState {
  /** A replay is being set up; further replays are ignored until it is done. */
  busy: boolean;
  /** The stop of recording waits for its second click. */
  stopArmed: boolean;
  /** The camera the replay keys use: the last one replayed, camera 1 at first. */
  lastCamera: number;
  problem: ReplayProblem | null;
}

export interface ReplayDeskDeps {
  /** The main instance's client: without it (main switched off) nothing is sent. */
  service: () => Pick<VmixApiService, 'executeCommand'> | undefined;
  /** One function to the main vMix (the executor's `rawSend`). */
  send: (fn: string, params?: VmixParams) => Promise<void>;
  /** vMix's replay is recording, as its last state document said. */
  recording: () => boolean;
  log: (line: string) => void;
  /** The forced vMix refresh. */
  refresh: () => void;
}

class Problem extends Error {
  constructor(readonly problem: ReplayProblem) {
    super(problemLogText(problem));
  }
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class ReplayDesk {
  private state: ReplayDeskState = {
    busy: false,
    stopArmed: false,
    lastCamera: 1,
    problem: null,
  };
  private readonly listeners = new Set<() => void>();
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private disarmTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly deps: ReplayDeskDeps) {}

  getState = (): ReplayDeskState => this.state;

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private set(patch: Partial<ReplayDeskState>) {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private later(ms: number, run: () => void) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      run();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  private refreshSoon() {
    this.later(REPLAY_REFRESH_MS, () => this.deps.refresh());
  }

  private async send(fn: string, params: Record<string, string> = {}) {
    const service = this.deps.service();
    if (!service) throw new Problem({ kind: 'noService' });
    try {
      await this.deps.send(fn, params);
    } catch (error) {
      console.warn(`${fn}:`, error);
      throw new Problem({ kind: 'failed', fn });
    }
  }

  private fail(error: unknown) {
    const problem: ReplayProblem =
      error instanceof Problem
        ? error.problem
        : { kind: 'error', message: error instanceof Error ? error.message : String(error) };
    this.deps.log(`[REPLAY] ❌ ${problemLogText(problem)}`);
    this.set({ problem });
  }

  /** The panel was opened: its state is read afresh a moment later. */
  opened() {
    this.refreshSoon();
  }

  /**
   * Replays the last `seconds` of `camera`: camera on channel A, mark in and out, play the event
   * to the output. Ignored while another replay is being set up.
   */
  async replay(camera: number, seconds: number): Promise<void> {
    if (this.state.busy) return;
    if (!this.deps.service()) return this.fail(new Problem({ kind: 'noService' }));
    if (!this.deps.recording()) return this.fail(new Problem({ kind: 'notRecording' }));
    this.set({ busy: true, lastCamera: camera, problem: null });
    this.deps.log(`[REPLAY] ▶ Cam ${camera}, last ${seconds}s`);
    try {
      await this.send(`ReplayACamera${camera}`);
      await wait(REPLAY_STEP_MS);
      await this.send('ReplayMarkInOut', { Value: String(seconds) });
      await wait(REPLAY_STEP_MS);
      await this.send('ReplayPlayLastEventToOutput');
      this.refreshSoon();
    } catch (error) {
      this.fail(error);
    } finally {
      this.set({ busy: false });
    }
  }

  /** The replay keys: the last camera used, with one of the preset's times. */
  replayLast(seconds: number): Promise<void> {
    return this.replay(this.state.lastCamera, seconds);
  }

  /**
   * The record switch. Starting takes one click; stopping while recording takes a second click
   * within 4 s of the first, after which it must be armed again.
   */
  async pressRecord(): Promise<void> {
    const recording = this.deps.recording();
    if (recording && !this.state.stopArmed) {
      this.set({ stopArmed: true });
      this.disarmTimer = this.later(STOP_ARM_MS, () => this.set({ stopArmed: false }));
      return;
    }
    this.disarm();
    this.set({ problem: null });
    const [fn, line] = recording
      ? ['ReplayStopRecording', '[REPLAY] ⏹ Recording stop']
      : ['ReplayStartRecording', '[REPLAY] ⏺ Recording start'];
    this.deps.log(line);
    try {
      await this.send(fn);
    } catch (error) {
      this.fail(error);
    }
    this.refreshSoon();
  }

  /** "■ Stop" and Escape: every replay event stops playing. */
  async stopEvents(): Promise<void> {
    this.set({ problem: null });
    this.deps.log('[REPLAY] ■ Stop');
    try {
      await this.send('ReplayStopEvents');
    } catch (error) {
      this.fail(error);
    }
  }

  private disarm() {
    if (this.disarmTimer !== undefined) {
      clearTimeout(this.disarmTimer);
      this.timers.delete(this.disarmTimer);
      this.disarmTimer = undefined;
    }
    if (this.state.stopArmed) this.set({ stopArmed: false });
  }

  /** Ends the pending timers (the panel's tools went away). */
  dispose() {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.disarmTimer = undefined;
  }
}
