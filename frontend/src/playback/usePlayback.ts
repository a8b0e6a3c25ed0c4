// The main view's one auto-playback: made once, reading the newest plan, settings and inputs
// through refs, kept awake with the stay-awake keeper, driven by MIDI plan actions.
import { useEffect, useMemo } from 'react';
import type { Bridge } from '../bridge';
import type { Executor } from '../exec/executor';
import type { Config } from '../model/config';
import type { Plan } from '../model/plan';
import type { VmixInput } from '../model/vmix';
import { useLatest } from '../ui/useLatest';
import { vmixHost, vmixRequestUrl } from '../vmix/VmixApiService';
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
  executor: Pick<Executor, 'execute'>;
  plan: Plan | null;
  /** The effective configuration (settings with the plan's overrides). */
  config: Config | null;
  mainInputs: readonly VmixInput[];
  pending: ReadonlySet<string>;
  selectedCueId: string | null;
  /** A clock of one's own (tests); else the one that keeps time for this host. */
  clock?: PlaybackClock;
}

/** A vMix function answered within the usual 5 s, or an error with the reason. */
async function restartRequest(url: string): Promise<void> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 5000);
  try {
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
  } catch (error) {
    if (controller.signal.aborted)
      throw new Error('vMix nicht erreichbar (Timeout 5000ms)', { cause: error });
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

const wakeLockOf = (): WakeLockPort | null => {
  const port = (navigator as Navigator & { wakeLock?: WakeLockPort }).wakeLock;
  return port && typeof port.request === 'function' ? port : null;
};

export function usePlayback(inputs: PlaybackInputs): AutoPlayback {
  const latest = useLatest(inputs);
  const { bridge } = inputs;

  const { engine, keeper } = useMemo(() => {
    const log = (line: string) => {
      latest.current.bridge.call('LogMessage', line).catch(() => undefined);
    };
    const keeper = new StayAwake({
      wakeLock: wakeLockOf(),
      log,
      setActive: (active) => {
        engine.setAwake(active);
        latest.current.bridge.call('SetStayAwakeActive', active).catch((error: unknown) => {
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
      // Replaced by the host's clock once mounted (a worker is started only then).
      clock: latest.current.clock ?? mainThreadClock(),
      execute: (command) => latest.current.executor.execute(command),
      cues: () => latest.current.plan?.cues ?? [],
      header: () => latest.current.plan?.header,
      pending: () => latest.current.pending,
      selectedCueId: () => latest.current.selectedCueId,
      autoRestart: () => latest.current.config?.auto_restart_before_playback === true,
      inputs: () => latest.current.mainInputs,
      defaultImageDurationSec: () => Number(latest.current.config?.default_image_duration) || 0,
      restartInput: (number) => {
        const main = latest.current.config?.vmix_main;
        const transport = latest.current.bridge.kind === 'browser' ? 'passthrough' : 'direct';
        const base = vmixRequestUrl(vmixHost(main?.ip), main?.port || 8088, transport);
        return restartRequest(`${base}?Function=Restart&Input=${number}`);
      },
      log,
      notify: (text, level, ms) => latest.current.notify(text, level, ms),
      t: (key, values) => latest.current.t(key, values),
      onAwake: (reasons) => keeper.update(reasons),
    });
    return { engine, keeper };
  }, [latest]);

  useEffect(
    () =>
      bridge.on('midi-plan', (value) => {
        if (value && typeof value.action === 'string')
          void engine.planAction(value.action, value.param);
      }),
    [bridge, engine],
  );

  // Without a plan nothing plays, waits for a start or keeps the machine awake.
  const hasPlan = inputs.plan !== null;
  useEffect(() => {
    if (!hasPlan) engine.dispose();
  }, [hasPlan, engine]);

  useEffect(() => {
    const own = latest.current.clock;
    const clock = own ?? createPlaybackClock(latest.current.bridge.kind);
    engine.setClock(clock);
    keeper.start();
    return () => {
      engine.dispose();
      keeper.dispose();
      if (!own) clock.dispose();
    };
  }, [engine, keeper, latest]);

  return engine;
}
