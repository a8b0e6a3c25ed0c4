// Auto-playback: runs the plan's cues one after another. For each cue it switches the cue's
// overlays on, fires its commands in stored order through the executor, waiting after each one
// for the clip it started, holds the cue until its length has passed, switches the overlays off
// and goes on. Show overlays are on while a run plays.
//
// Time: every moment of a run is planned on the show clock (the playback clock less the time
// spent paused). A cue starts at the previous cue's start + max(its length, the real time its
// commands took) + 100 ms; a command's clip is waited for from the moment the command went out.
// Waits sleep towards those moments, so a late timer shortens the next wait and lateness never
// adds up over a show. When the page was held up for longer (a stalled or sleeping machine),
// cues and steps whose whole time has passed are passed over and logged, never fired in a burst.
//
// Runs: each start, jump and stop takes a new run token; a run checks it before every step, so
// an old run ends at its next wait and fires nothing after the step already in flight.
import type { ExecCommand } from '../exec/executor';
import { cueLengthOrZero } from '../plan/lengthRule';
import type { CueItem, PlanHeader, ShowOverlay, VmixCommand } from '../model/plan';
import type { VmixInput } from '../model/vmix';
import { cueOverlayEntries, showOverlayChannels } from '../plan/showOverlays';
import type { PlaybackClock } from './clock';
import type { RunPosition } from './standing';
import {
  IDLE_STATE,
  type PlaybackApi,
  type PlaybackState,
  type PlaybackWait,
  type ScheduleRepeat,
} from './playbackApi';
import {
  commandSteps,
  commandWaitMs,
  nextScheduledStart,
  overlayCommand,
  planAction as decidePlanAction,
  plannedCommandsMs,
  type PlayLengths,
  RESTARTABLE_TYPES,
  waitInputTitle,
} from './rules';
import type { AwakeReasons } from './stayAwake';

type ToastLevel = 'success' | 'error' | 'warning' | 'info';

export interface AutoPlaybackDeps {
  clock: PlaybackClock;
  /** Wall time in ms since the epoch, for the schedule. */
  wallNow?: () => number;
  /** The executor's `execute`: rejects (after its own toast) when the command failed. */
  execute: (command: ExecCommand) => Promise<unknown>;
  cues: () => readonly CueItem[];
  header: () => Pick<PlanHeader, 'showOverlays'> | null | undefined;
  /** Ids of the cues that wait for inputs vMix does not have yet. */
  pending: () => ReadonlySet<string>;
  selectedCueId: () => string | null;
  /** The effective `auto_restart_before_playback`. */
  autoRestart: () => boolean;
  /** The main instance's inputs. */
  inputs: () => readonly VmixInput[];
  /** The effective `default_image_duration` in seconds: how long a still or a live source plays. */
  defaultImageDurationSec?: () => number;
  /** One `Restart` of an input by number, straight to the main vMix; rejects with the reason. */
  restartInput: (number: number) => Promise<void>;
  /** A line of the session log. */
  log: (line: string) => void;
  notify: (text: string, level: ToastLevel, ms?: number) => void;
  t: (key: string, values?: Record<string, string | number>) => string;
  /** The reasons to keep the machine awake changed. */
  onAwake?: (reasons: AwakeReasons) => void;
  /** "Scheduled for <local date and time>". */
  formatWhen?: (ms: number) => string;
}

/** Between two cues. */
export const CUE_GAP_MS = 100;
/** A run that finds itself this late was held up, not merely woken late by a timer. */
export const STALL_MS = 1000;
/** A send that takes this long is logged with its time: vMix answers within milliseconds. */
export const SLOW_SEND_MS = 1000;
const PAUSED_POLL_MS = 100;
const MAX_SLEEP_MS = 100;
const MIN_SLEEP_MS = 5;
const JUMP_SETTLE_MS = 150;
const RESTART_SETTLE_MS = 500;
const DISPLAY_PERIOD_MS = 250;
const SCHEDULE_PERIOD_MS = 1000;

const seconds = (ms: number) => (ms / 1000).toFixed(1);
const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
const title = (cue: CueItem) => cue.live_grafik;

export class AutoPlayback implements PlaybackApi {
  readonly available = true;

  private state: PlaybackState = IDLE_STATE;
  private readonly listeners = new Set<() => void>();
  private clock: PlaybackClock;
  private readonly wallNow: () => number;

  private token = 0;
  private scheduleToken = 0;
  private pausedMs = 0;
  private pauseStartedAt: number | null = null;
  /** Show-clock moment at which the current cue's length is over. */
  private holdEnd: number | null = null;
  /** Show-clock moment at which the current cue began, by the plan of the run. */
  private cueStart: number | null = null;
  /**
   * Where the show began, for the standing against the plan: kept through a pause, a jump and a
   * fresh start from a pause, given up only when the run stops.
   */
  private run: { startedAt: number; startIndex: number; laps: number } | null = null;
  /** The current cue's length; a cue without one is never over it. */
  private holdLengthMs = 0;
  /** What the run waits for now; published with the countdown. */
  private waiting: Omit<PlaybackWait, 'leftMs'> | null = null;
  /** A start is waiting for the restart of the inputs; further presses wait for it. */
  private starting = false;
  /** Channel → the last overlay send on it: sends on one channel go out in order. */
  private readonly overlayChains = new Map<number, Promise<void>>();
  /** Show channels without an input of their own that hold what the run put there. */
  private readonly inputlessShowOn = new Set<number>();
  /** Channels the current cue's overlays hold until the cue ends. */
  private readonly cueHeld = new Set<number>();

  constructor(private readonly deps: AutoPlaybackDeps) {
    this.clock = deps.clock;
    this.wallNow = deps.wallNow ?? (() => Date.now());
  }

  getState = (): PlaybackState => this.state;

  /** Where the run's sleeps are timed: the page's own timers, or a worker's. */
  get clockKind(): PlaybackClock['kind'] {
    return this.clock.kind;
  }

  /** Takes the clock the host keeps on time; given before the first run starts. */
  setClock(clock: PlaybackClock): void {
    this.clock = clock;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Where the run is now, while a cue is current; what the show's standing is computed from. */
  position(): RunPosition | null {
    const { run, cueStart } = this;
    const { currentIndex } = this.state;
    if (!run || cueStart === null || currentIndex < 0) return null;
    return {
      runElapsedMs: this.clock.now() - run.startedAt,
      cueElapsedMs: this.showNow() - cueStart,
      startIndex: run.startIndex,
      laps: run.laps,
      currentIndex,
    };
  }

  /** The show clock: the playback clock less every pause, standing still while paused. */
  showNow(): number {
    const now = this.clock.now();
    return now - this.pausedMs - (this.pauseStartedAt === null ? 0 : now - this.pauseStartedAt);
  }

  // ---- controls ----

  toggle(): void {
    void this.togglePlayback();
  }

  async togglePlayback(): Promise<void> {
    if (this.state.playing) {
      this.deps.log('[PLAYBACK] ⏸️ PAUSE');
      this.pauseStartedAt = this.clock.now();
      this.set({ playing: false, paused: true });
      return;
    }
    if (this.starting) return;
    const cues = this.deps.cues();
    if (cues.length === 0) {
      this.deps.notify(this.deps.t('timeline.noCuesAvailable'), 'warning');
      return;
    }
    const fresh = this.state.currentIndex < 0 || this.remainingMs() <= 0;
    if (fresh && this.deps.autoRestart()) {
      const token = this.token;
      this.starting = true;
      try {
        await this.restartAllInputs();
        await this.clock.sleep(RESTART_SETTLE_MS);
      } finally {
        this.starting = false;
      }
      // A stop, jump or schedule start while the inputs restarted has the last word.
      if (token !== this.token || this.state.playing) return;
    }
    this.deps.log(
      `[PLAYBACK] ▶️ START (${cues.length} Cues, Loop: ${this.state.loop ? 'true' : 'false'})`,
    );
    if (fresh) {
      this.pauseStartedAt = null;
      this.set({ playing: true, paused: false });
      this.cueHeld.clear(); // a new run: the old cue's overlays give way to the show's
      this.activateShowOverlays();
      const selected = this.deps.selectedCueId();
      const index = Math.max(
        0,
        cues.findIndex((cue) => cue.id === selected),
      );
      const token = ++this.token;
      this.deps.log(`[PLAYBACK] ▶️ Start at Cue ${index + 1}`);
      void this.cueLoop(index, token);
      return;
    }
    if (this.pauseStartedAt !== null) this.pausedMs += this.clock.now() - this.pauseStartedAt;
    this.pauseStartedAt = null;
    this.set({ playing: true, paused: false });
    this.activateShowOverlays();
    this.deps.log(
      `[PLAYBACK] ▶️ RESUME at Cue ${this.state.currentIndex + 1}, ${Math.round(
        this.remainingMs() / 1000,
      )}s remaining`,
    );
  }

  stop(): void {
    this.deps.log('[PLAYBACK] ⏹️ STOP');
    this.token++;
    this.pausedMs = 0;
    this.pauseStartedAt = null;
    this.holdEnd = null;
    this.cueStart = null;
    this.run = null;
    this.waiting = null;
    this.set({
      playing: false,
      paused: false,
      currentCueId: null,
      currentIndex: -1,
      remainingMs: null,
      wait: null,
      overMs: null,
    });
    this.cueHeld.clear();
    this.deactivateShowOverlays();
  }

  jumpToCue(cueId: string): void {
    const index = this.deps.cues().findIndex((cue) => cue.id === cueId);
    void this.jumpToIndex(index);
  }

  async jumpToIndex(index: number): Promise<void> {
    if (index < 0 || index >= this.deps.cues().length) return;
    if (this.state.playing) {
      this.deps.log(`[PLAYBACK] ⤵️ Jump to Cue ${index + 1} (stop + restart)`);
      const run = this.run;
      this.stop();
      this.run = run; // the show goes on: a jump forward puts it ahead of its plan
      const token = this.token;
      await this.clock.sleep(JUMP_SETTLE_MS);
      if (token !== this.token) return; // a later press took over
    } else {
      this.deps.log(`[PLAYBACK] ▶️ Start at Cue ${index + 1}`);
    }
    const token = ++this.token;
    this.pauseStartedAt = null;
    this.set({ playing: true, paused: false });
    this.cueHeld.clear();
    this.activateShowOverlays();
    void this.cueLoop(index, token);
  }

  setLoop(on: boolean): void {
    this.set({ loop: on });
    this.deps.log(`[PLAYBACK] 🔁 Loop: ${on ? 'ON' : 'OFF'}`);
  }

  setManualAwake(on: boolean): void {
    this.set({ manualAwake: on });
  }

  /** Follows the awake flag the stay-awake keeper reports. */
  setAwake(active: boolean): void {
    this.set({ awake: active });
  }

  // ---- the run ----

  private lengths(): PlayLengths {
    const seconds = Number(this.deps.defaultImageDurationSec?.() ?? 0);
    return {
      inputs: this.deps.inputs(),
      defaultImageDurationSec: Number.isFinite(seconds) ? seconds : 0,
    };
  }

  private remainingMs(): number {
    return this.holdEnd === null ? 0 : Math.max(0, this.holdEnd - this.showNow());
  }

  /**
   * Waits until the show clock reaches `moment`; stands still while paused. False once the run
   * token has moved on (stop, jump, a fresh start).
   */
  private async waitUntil(moment: number, token: number): Promise<boolean> {
    for (;;) {
      if (token !== this.token) return false;
      if (!this.state.playing) {
        await this.clock.sleep(PAUSED_POLL_MS);
        continue;
      }
      const rest = moment - this.showNow();
      if (rest <= 0) return true;
      await this.clock.sleep(Math.min(MAX_SLEEP_MS, Math.max(MIN_SLEEP_MS, rest)));
    }
  }

  /** A wait of nothing: goes on at once while playing, after resume while paused. */
  private goOn(token: number): Promise<boolean> {
    return this.waitUntil(Number.NEGATIVE_INFINITY, token);
  }

  private async cueLoop(start: number, token: number): Promise<void> {
    void this.followCountdown(token);
    let k = start;
    let plannedStart = this.showNow();
    this.run ??= { startedAt: this.clock.now(), startIndex: start, laps: 0 };
    const skipped: number[] = [];
    for (;;) {
      if (token !== this.token) return;
      let cues = this.deps.cues();
      if (k >= cues.length || k < 0) {
        if (this.state.loop && cues.length > 0) {
          this.deps.log(`[PLAYBACK] ====== CUE ${k + 1}/${cues.length} ======`);
          this.deps.log('[PLAYBACK] 🔁 LOOP: Back to start');
          k = 0;
          if (this.run) this.run.laps += 1;
        } else {
          this.logSkipped(skipped);
          this.deps.log(`[PLAYBACK] ====== CUE ${k + 1}/${cues.length} ======`);
          this.deps.log('[PLAYBACK] ⏹️ END: No more cues');
          this.stop();
          this.deps.notify(this.deps.t('timeline.playbackEnded'), 'info');
          return;
        }
        cues = this.deps.cues();
      }
      const cue = cues[k];
      if (!cue) return;
      const lengthMs = cueLengthOrZero(cue.laenge) * 1000;
      const late = this.showNow() - plannedStart;
      if (late > STALL_MS) {
        const slot = Math.max(lengthMs, plannedCommandsMs(cue.vmixCommands ?? [], this.lengths()));
        if (plannedStart + slot + CUE_GAP_MS <= this.showNow()) {
          skipped.push(k + 1);
          plannedStart += slot + CUE_GAP_MS;
          k += 1;
          continue;
        }
      }
      this.logSkipped(skipped);
      this.deps.log(`[PLAYBACK] ====== CUE ${k + 1}/${cues.length} ======`);
      if (late > STALL_MS)
        this.deps.log(
          `[PLAYBACK] ⚠️ Cue ${k + 1} starts ${seconds(late)}s late (playback was held up)`,
        );

      this.holdEnd = plannedStart + lengthMs;
      this.cueStart = plannedStart;
      this.holdLengthMs = lengthMs;
      this.waiting = null;
      this.set({ currentCueId: cue.id, currentIndex: k, ...this.shownHold() });
      this.activateCueOverlays(cue);
      const finished = await this.runCommands(cue, token, plannedStart);
      if (!finished || token !== this.token) return;
      const commandsEnd = this.showNow();

      if (lengthMs > 0) {
        const rest = this.holdEnd - this.showNow();
        if (rest > 0) {
          this.deps.log(`[PLAYBACK] ⏱️ Waiting remaining ${seconds(rest)}s of cue duration...`);
          if (!(await this.waitUntil(this.holdEnd, token))) return;
        }
      }
      if (!(await this.goOn(token))) return;
      this.deactivateCueOverlays(cue);
      this.deps.log(`[PLAYBACK] ➡️ Next cue ${k + 2}...`);
      const next = Math.max(plannedStart + lengthMs, commandsEnd) + CUE_GAP_MS;
      if (!(await this.waitUntil(next, token))) return;
      plannedStart = next;
      k += 1;
    }
  }

  private logSkipped(skipped: number[]): void {
    if (skipped.length === 0) return;
    this.deps.log(
      `[PLAYBACK] ⏭️ Skipped ${skipped.length} cue(s) whose time passed while playback was held up: ${skipped.join(', ')}`,
    );
    skipped.length = 0;
  }

  /** Fires a cue's commands; false when the run ended during them. */
  private async runCommands(cue: CueItem, token: number, cueStart: number): Promise<boolean> {
    if (this.deps.pending().has(cue.id)) {
      this.deps.log(
        `[PLAYBACK] ⏭️ Cue "${title(cue)}" PENDING (Input nicht in vMix-Session) → übersprungen`,
      );
      return true;
    }
    const commands = cue.vmixCommands ?? [];
    if (commands.length === 0) {
      this.deps.log(`[PLAYBACK] ⏭️ Cue "${title(cue)}" has no commands`);
      return true;
    }
    this.deps.log(`[PLAYBACK] 🎬 CUE: "${title(cue)}" (${commands.length} commands)`);
    const lengths = this.lengths();
    const steps = commandSteps(commands, lengths);
    // Where the cue's plan stands: a step passes over only when the page itself was held up
    // past its whole time. A slow send moves the plan on with it, so what follows it in the cue
    // still goes out, in order, that much later.
    let stepStart = cueStart;
    for (let s = 0; s < steps.length; s++) {
      const step = steps[s];
      if (!step) continue;
      const late = this.showNow() - stepStart;
      if (late > STALL_MS && s < steps.length - 1 && stepStart + step.waitMs <= this.showNow()) {
        const numbers = step.commands.map(({ index }) => index + 1).join(', ');
        this.deps.log(
          `[PLAYBACK]   ⏭️ Skipped [${numbers}/${commands.length}]: their time passed while playback was held up`,
        );
        stepStart += step.waitMs;
        continue;
      }
      for (const { command, index } of step.commands) {
        const end = await this.runCommand(command, index, commands.length, token, lengths);
        if (end === null) return false;
        stepStart = end;
      }
    }
    if (token !== this.token) return false;
    this.deps.log(`[PLAYBACK] ✅ CUE COMPLETE: "${title(cue)}"`);
    return true;
  }

  /**
   * Fires one command and waits for its clip; the show-clock moment it is done (its clip's end,
   * or vMix's answer when that came later), or null.
   */
  private async runCommand(
    command: VmixCommand,
    index: number,
    count: number,
    token: number,
    lengths: PlayLengths,
  ): Promise<number | null> {
    if (!(await this.goOn(token))) {
      this.deps.log('[PLAYBACK]   ⏹️ Aborted (Stop)');
      return null;
    }
    const wait = commandWaitMs(command, lengths);
    const length = wait > 0 ? `(${seconds(wait)}s)` : '(instant)';
    const label = `[${index + 1}/${count}] ${command.vmixCommand}: ${command.name}`;
    this.deps.log(`[PLAYBACK]   🎯 ${label} ${length}`);
    const startedAt = this.showNow();
    const input = waitInputTitle(command, lengths.inputs);
    this.setWaiting({ kind: 'answer', command: command.name, input, endsAt: null });
    try {
      await this.deps.execute(command);
    } catch (error) {
      this.deps.log(`[PLAYBACK]   ❌ Error: ${command.name} - ${message(error)}`);
    } finally {
      if (token === this.token) this.setWaiting(null);
    }
    const answeredAt = this.showNow();
    if (answeredAt - startedAt >= SLOW_SEND_MS)
      this.deps.log(`[PLAYBACK]   🐢 ${label} took ${seconds(answeredAt - startedAt)}s`);
    if (wait <= 0) return answeredAt;
    this.deps.log(`[PLAYBACK]   ⏱️ Waiting ${seconds(wait)}s...`);
    // The clip started when the command went out, not when vMix answered.
    const clipEnd = startedAt + wait;
    if (clipEnd > answeredAt)
      this.setWaiting({ kind: 'clip', command: command.name, input, endsAt: clipEnd });
    const waited = await this.waitUntil(clipEnd, token);
    if (token === this.token) this.setWaiting(null);
    if (!waited) {
      this.deps.log('[PLAYBACK]   ⏹️ Stopped during wait');
      return null;
    }
    this.deps.log('[PLAYBACK]   ⏱️ Wait complete');
    return Math.max(startedAt + wait, answeredAt);
  }

  private setWaiting(waiting: Omit<PlaybackWait, 'leftMs'> | null): void {
    this.waiting = waiting;
    if (this.state.currentIndex >= 0) this.set(this.shownHold());
  }

  /**
   * The countdown, the wait and the time over the cue's length as the views show them, in
   * whole seconds. An unchanged wait keeps its object, so a tick that changes nothing
   * re-renders nothing.
   */
  private shownHold(): Pick<PlaybackState, 'remainingMs' | 'wait' | 'overMs'> {
    const now = this.showNow();
    const remainingMs = Math.ceil(this.remainingMs() / 1000) * 1000;
    const over = this.holdEnd === null ? 0 : now - this.holdEnd;
    const overMs = this.holdLengthMs > 0 && over > 0 ? Math.floor(over / 1000) * 1000 : null;
    const waiting = this.waiting;
    let wait: PlaybackWait | null = null;
    if (waiting) {
      const leftMs =
        waiting.endsAt === null ? null : Math.ceil(Math.max(0, waiting.endsAt - now) / 1000) * 1000;
      const shown = this.state.wait;
      wait =
        shown &&
        shown.kind === waiting.kind &&
        shown.command === waiting.command &&
        shown.input === waiting.input &&
        shown.endsAt === waiting.endsAt &&
        shown.leftMs === leftMs
          ? shown
          : { ...waiting, leftMs };
    }
    return { remainingMs, wait, overMs };
  }

  /** Keeps the shown countdown, wait and time over of the current cue while the run lasts. */
  private async followCountdown(token: number): Promise<void> {
    while (token === this.token) {
      if (this.state.currentIndex >= 0) this.set(this.shownHold());
      await this.clock.sleep(DISPLAY_PERIOD_MS);
    }
  }

  // ---- overlays ----

  private sendOverlay(channel: number, fn: string, inputKey: string, operation: string): void {
    const previous = this.overlayChains.get(channel) ?? Promise.resolve();
    const sent = previous
      .then(() => this.deps.execute(overlayCommand(fn, inputKey)))
      .then(
        () => undefined,
        (error: unknown) => this.deps.log(`[OVERLAY] ❌ ${operation} error: ${message(error)}`),
      );
    this.overlayChains.set(channel, sent);
  }

  private showChannels() {
    return showOverlayChannels(this.deps.header());
  }

  /*
   * Every overlay send says the state it wants, In or Out, never the toggle `OverlayInput<n>`:
   * a toggle sent to a channel that is already on (a resume, a jump while paused) switches a
   * running overlay off. A channel without an input of its own takes vMix's preview input with
   * `OverlayInput<n>In`, as the toggle did on an empty channel; once on, the run leaves it be
   * until it switches it off, since a second In would put a new preview input there. A channel
   * the current cue's overlay holds is left to it on a resume: the show's comes back when the
   * cue's overlay ends.
   */

  /** Puts show channel `channel` on; false when it has no input and is on already. */
  private showOverlayOn(channel: ShowOverlay, operation: string): boolean {
    const { channel: n, inputKey = '' } = channel;
    if (!inputKey) {
      if (this.inputlessShowOn.has(n)) return false;
      this.inputlessShowOn.add(n);
    }
    this.sendOverlay(n, `OverlayInput${n}In`, inputKey, operation);
    return true;
  }

  private activateShowOverlays(): void {
    for (const channel of this.showChannels()) {
      if (!channel.active) continue;
      const { channel: n, inputKey = '' } = channel;
      if (this.cueHeld.has(n))
        this.deps.log(`[OVERLAY] ▶️ Show Overlay ${n} waits for the cue's overlay on it`);
      else if (this.showOverlayOn(channel, 'activateShowOverlays'))
        this.deps.log(
          `[OVERLAY] ▶️ Show Overlay ${n} ON (${inputKey ? `input: ${inputKey}` : 'preview input'})`,
        );
      else this.deps.log(`[OVERLAY] ▶️ Show Overlay ${n} stays on (no input of its own)`);
    }
  }

  private deactivateShowOverlays(): void {
    for (const { channel, active, inputKey = '' } of this.showChannels()) {
      if (!active) continue;
      this.deps.log(`[OVERLAY] ⏹️ Show Overlay ${channel} OFF`);
      this.sendOverlay(channel, `OverlayInput${channel}Out`, inputKey, 'deactivateShowOverlays');
    }
    this.inputlessShowOn.clear();
  }

  private activateCueOverlays(cue: CueItem): void {
    const show = this.showChannels();
    for (const { channel, inputKey } of cueOverlayEntries(cue)) {
      const channelOfShow = show[channel - 1];
      const input = inputKey || channelOfShow?.inputKey || '';
      if (channelOfShow?.active && channelOfShow.mode === 'no_cue') {
        this.deps.log(`[OVERLAY] ⏸️ Suspending show overlay ${channel} (no_cue mode)`);
        this.sendOverlay(
          channel,
          `OverlayInput${channel}Out`,
          channelOfShow.inputKey ?? '',
          'activateCueOverlays',
        );
      }
      this.cueHeld.add(channel);
      this.deps.log(
        `[OVERLAY] ▶️ Cue Overlay ${channel} ON (${input ? `input: ${input}` : 'preview input'})`,
      );
      this.sendOverlay(channel, `OverlayInput${channel}In`, input, 'activateCueOverlays');
    }
  }

  private deactivateCueOverlays(cue: CueItem): void {
    const show = this.showChannels();
    for (const { channel, inputKey } of cueOverlayEntries(cue)) {
      const channelOfShow = show[channel - 1];
      const input = inputKey || channelOfShow?.inputKey || '';
      this.cueHeld.delete(channel);
      // An "always" channel that the cue's overlay shares its input with simply stays on.
      const sameAsShow =
        channelOfShow?.active &&
        channelOfShow.mode !== 'no_cue' &&
        input === channelOfShow.inputKey;
      if (sameAsShow && input) continue;
      this.deps.log(`[OVERLAY] ⏹️ Cue Overlay ${channel} OFF`);
      this.sendOverlay(channel, `OverlayInput${channel}Out`, input, 'deactivateCueOverlays');
      this.inputlessShowOn.delete(channel);
      // The cue's overlay took the channel from the show's (vMix shows one input per channel):
      // an active show channel comes back, whether it makes way for cues or is always on.
      if (channelOfShow?.active) {
        this.deps.log(
          `[OVERLAY] ▶️ Restoring show overlay ${channel} (${channelOfShow.mode} mode)`,
        );
        this.showOverlayOn(channelOfShow, 'deactivateCueOverlays');
      }
    }
  }

  // ---- restart, MIDI, schedule ----

  async restartAllInputs(): Promise<void> {
    const { log, notify, t } = this.deps;
    const inputs = this.deps.inputs();
    if (inputs.length === 0) {
      log('[PLAYBACK] ⚠️ No vMix inputs available');
      notify(t('timeline.noVmixInputs'), 'warning');
      return;
    }
    const restartable = inputs.filter((input) =>
      RESTARTABLE_TYPES.has((input.type ?? '').toLowerCase()),
    );
    if (restartable.length === 0) {
      log('[PLAYBACK] ⚠️ No videos/PowerPoints found');
      notify(t('timeline.noRestartableInputs'), 'warning');
      return;
    }
    notify(t('timeline.restartingInputs', { count: restartable.length }), 'info');
    let ok = 0;
    let errors = 0;
    for (const input of restartable) {
      try {
        await this.deps.restartInput(input.number);
        ok += 1;
        log(`[PLAYBACK]   ✅ ${input.title} (${input.type})`);
      } catch (error) {
        errors += 1;
        log(`[PLAYBACK]   ❌ ${input.title}: ${message(error)}`);
      }
    }
    log(`[PLAYBACK] 🔄 Restart: ${ok} OK, ${errors} errors`);
    if (errors === 0) notify(t('timeline.inputsRestarted', { count: ok }), 'success');
    else notify(t('timeline.inputsRestartedWithErrors', { success: ok, errors }), 'warning');
  }

  /** A "midi-plan" action from a controller. */
  async planAction(action: string, param?: string | number): Promise<void> {
    this.deps.log(`[MIDI] ${action}${param === undefined || param === '' ? '' : ` ${param}`}`);
    try {
      const what = decidePlanAction(action, param, {
        playing: this.state.playing,
        currentIndex: this.state.currentIndex,
        cueCount: this.deps.cues().length,
      });
      if (what.kind === 'toggle') await this.togglePlayback();
      else if (what.kind === 'stop') this.stop();
      else if (what.kind === 'jump') await this.jumpToIndex(what.index);
      else if (what.kind === 'restart') await this.restartAllInputs();
    } catch (error) {
      this.deps.log(`[MIDI] ❌ ${action}: ${message(error)}`);
    }
  }

  setSchedule(atMs: number, repeat: ScheduleRepeat): boolean {
    const { notify, t, log } = this.deps;
    if (this.state.playing) return false;
    if (!Number.isFinite(atMs) || atMs <= this.wallNow()) {
      notify(t('timeline.scheduleInFuture'), 'warning');
      return false;
    }
    const suffix =
      repeat === 'daily'
        ? t('timeline.scheduleDailySuffix')
        : repeat === 'hourly'
          ? t('timeline.scheduleHourlySuffix')
          : '';
    const when = (this.deps.formatWhen ?? ((ms) => new Date(ms).toLocaleString()))(atMs);
    notify(`${t('timeline.scheduledFor', { when })}${suffix}`, 'success');
    log(
      `[SCHEDULED] ⏰ Playback scheduled for ${new Date(atMs).toISOString()}, repeat: ${
        repeat === 'once' ? 'none' : repeat
      }`,
    );
    this.set({ schedule: { atMs, repeat } });
    void this.followSchedule(++this.scheduleToken);
    return true;
  }

  cancelSchedule(): void {
    if (!this.state.schedule) return;
    this.scheduleToken++;
    this.set({ schedule: null });
    this.deps.notify(this.deps.t('timeline.scheduleCancelled'), 'info');
  }

  private async followSchedule(token: number): Promise<void> {
    while (token === this.scheduleToken) {
      const schedule = this.state.schedule;
      if (!schedule) return;
      const now = this.wallNow();
      const left = schedule.atMs - now;
      if (left > 0) {
        await this.clock.sleep(Math.min(SCHEDULE_PERIOD_MS, left));
        continue;
      }
      const next = nextScheduledStart(schedule.atMs, schedule.repeat, now);
      this.set({ schedule: next === null ? null : { ...schedule, atMs: next } });
      if (!this.state.playing) {
        this.deps.log(
          `[SCHEDULED] ⏰ Starting playback at scheduled time: ${new Date(schedule.atMs).toISOString()}`,
        );
        await this.togglePlayback();
      }
    }
  }

  /** The plan went away: nothing may go on playing or waiting for it. */
  dispose(): void {
    if (this.state.playing || this.state.paused) this.stop();
    this.scheduleToken++;
    this.token++;
    this.set({ schedule: null, manualAwake: false });
  }

  // ---- state ----

  private set(patch: Partial<PlaybackState>): void {
    const next = { ...this.state, ...patch };
    const changed = (Object.keys(patch) as (keyof PlaybackState)[]).some(
      (key) => next[key] !== this.state[key],
    );
    if (!changed) return;
    const awakeBefore = this.awakeReasons(this.state);
    this.state = next;
    const awakeAfter = this.awakeReasons(next);
    if (
      awakeBefore.manual !== awakeAfter.manual ||
      awakeBefore.playing !== awakeAfter.playing ||
      awakeBefore.scheduled !== awakeAfter.scheduled
    )
      this.deps.onAwake?.(awakeAfter);
    for (const listener of [...this.listeners]) listener();
  }

  private awakeReasons(state: PlaybackState): AwakeReasons {
    return {
      manual: state.manualAwake,
      playing: state.playing,
      scheduled: state.schedule !== null,
    };
  }
}
