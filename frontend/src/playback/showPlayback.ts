import type { Bridge } from '../bridge';
import type { Executor } from '../exec/executor';
import type { Config } from '../model/config';
import type { Plan } from '../model/plan';
import type { VmixInput } from '../model/vmix';
import { AutoPlayback } from './autoPlayback';
import { mainThreadClock, type PlaybackClock } from './clock';
import { createPlaybackClock } from './createPlaybackClock';
import { StayAwake, type WakeLockPort } from './stayAwake';

type Translate = (key: string, values?: Record<string, string | number>) => string;
type Notify = (text: string, level?: 'success' | 'error' | 'warning' | 'info', ms?: number) => void;

export interface PlaybackInputs {
  bridge: Pick<Bridge, 'call' | 'on' | 'kind'>;
  notify: Notify;
  t: Translate;
  /** Runs the cues' commands; a restart before the run goes out through its one send. */
  executor: Pick<Executor, 'execute' | 'rawSend'>;
  plan: Plan | null;
  /** The effective configuration (settings with the plan's overrides). */
  config: Config | null;
  mainInputs: readonly VmixInput[];
  pending: ReadonlySet<string>;
  selectedCueId: string | null;
  /** A clock of one's own (tests); else the one that keeps time for this host. */
  clock?: PlaybackClock;
}

const wakeLockOf = (): WakeLockPort | null => {
  const port = (navigator as Navigator & { wakeLock?: WakeLockPort }).wakeLock;
  return port && typeof port.request === 'function' ? port : null;
};

/**
 * The page's one auto-playback: made once, reading the newest plan, settings and inputs through
 * `read`, kept awake with the stay-awake keeper, driven by MIDI plan actions. `start` gives it the
 * host's clock and listens; the function it returns stops the run and lets the clock go.
 */
export function createShowPlayback(read: () => PlaybackInputs): {
  engine: AutoPlayback;
  start: () => () => void;
} {
  const log = (line: string) => {
    read()
      .bridge.call('LogMessage', line)
      .catch(() => undefined);
  };
  const keeper = new StayAwake({
    wakeLock: wakeLockOf(),
    log,
    setActive: (active) => {
      engine.setAwake(active);
      read()
        .bridge.call('SetStayAwakeActive', active)
        .catch((error: unknown) => {
          console.warn('SetStayAwakeActive', error);
        });
    },
    onVisible: (listener) => {
      const onChange = () => {
        if (document.visibilityState === 'visible') listener();
      };
      document.addEventListener('visibilitychange', onChange);
      return () => document.removeEventListener('visibilitychange', onChange);
    },
  });
  const engine = new AutoPlayback({
    // Replaced by the host's clock once started (a worker is started only then).
    clock: read().clock ?? mainThreadClock(),
    execute: (command) => read().executor.execute(command),
    cues: () => read().plan?.cues ?? [],
    header: () => read().plan?.header,
    pending: () => read().pending,
    selectedCueId: () => read().selectedCueId,
    autoRestart: () => read().config?.auto_restart_before_playback === true,
    inputs: () => read().mainInputs,
    defaultImageDurationSec: () => Number(read().config?.default_image_duration) || 0,
    // On the road every other send takes: timed, and in the command log whichever road it is.
    restartInput: (number) => read().executor.rawSend('Restart', { Input: String(number) }),
    log,
    notify: (text, level, ms) => read().notify(text, level, ms),
    t: (key, values) => read().t(key, values),
    onAwake: (reasons) => keeper.update(reasons),
  });

  const start = () => {
    const own = read().clock;
    const clock = own ?? createPlaybackClock(read().bridge.kind);
    engine.setClock(clock);
    keeper.start();
    const offMidi = read().bridge.on('midi-plan', (value) => {
      if (value && typeof value.action === 'string')
        void engine.planAction(value.action, value.param);
    });
    return () => {
      offMidi();
      engine.dispose();
      keeper.dispose();
      if (!own) clock.dispose();
    };
  };
  return { engine, start };
}
