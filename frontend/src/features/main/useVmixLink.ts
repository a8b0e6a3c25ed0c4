import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLatest } from '../../ui/useLatest';
import type { Config } from '../../model/config';
import type { VmixInput, VmixInstance, VmixState } from '../../model/vmix';
import type { Services } from '../../ui/services';
import { VmixApiService, vmixHost as hostOf, type BridgeCall } from '../../vmix/VmixApiService';
import {
  afterFeedLink,
  afterLightProbe,
  afterProbe,
  INITIAL_LINK,
  needsLightProbe,
  type LinkState,
} from './connection';
import { refreshPeriodMs } from '../../plan/effectiveConfig';
import { unknownFeedInputs } from './feedInputs';

type PerInstance<T> = Record<VmixInstance, T>;

export interface VmixLink {
  services: Partial<PerInstance<VmixApiService>>;
  inputs: PerInstance<VmixInput[]>;
  raw: PerInstance<VmixState | null>;
  link: PerInstance<LinkState>;
  mock: PerInstance<boolean>;
  lastUpdate: Date | null;
  acts: Record<string, string>;
  /**
   * The activity feed lost the main vMix (its subscription closed or went silent) and has not
   * heard it since: the tally it gave is stale, whatever HTTP answers.
   */
  feedLost: boolean;
  /** A refresh; unless forced, nothing happens within 10 s of the last live update. */
  refresh: (force?: boolean) => Promise<void>;
  /** Mock flags afresh, forced refresh, thumbnails, "vMix inputs reloaded". */
  reload: () => Promise<void>;
  updateMockMode: () => Promise<void>;
}

const MIN_REFRESH_GAP_MS = 10000;
const PROBE_PERIOD_MS = 10000;
/** A connected instance the activity feed does not watch is asked this often whether it lives. */
const LIGHT_PROBE_PERIOD_MS = 2000;
/** A light probe that has no answer by then counts as failed. */
const LIGHT_PROBE_TIMEOUT_MS = 3000;
const LIST_FOLLOW_UP_MS = 300;
/**
 * A replaced vMix document arrives as a burst of feed lines over several events: one state
 * read this long after the first unknown input number, not one per event.
 */
const NEW_INPUTS_FOLLOW_UP_MS = 300;

declare global {
  interface Window {
    refreshVmixThumbnails?: () => void;
  }
}

/** Resolves false once `ms` have passed without an answer. */
function withTimeout(probe: Promise<boolean>, ms: number): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), ms);
  });
  return Promise.race([probe.catch(() => false), late]).finally(() => clearTimeout(timer));
}

/**
 * The main view's link to both vMix instances: one client per enabled
 * instance, the periodic state refresh, reconnect probes, mock flags and the
 * activity feed.
 */
export function useVmixLink(
  config: Config | null,
  services: Services,
  /** Runs once the forced reload is done (toast, "vmixDataReloaded"). */
  onReloaded: () => void,
): VmixLink {
  const { bridge } = services;
  const [inputs, setInputs] = useState<PerInstance<VmixInput[]>>({ main: [], ads: [] });
  const [raw, setRaw] = useState<PerInstance<VmixState | null>>({ main: null, ads: null });
  const [link, setLink] = useState<PerInstance<LinkState>>({
    main: INITIAL_LINK,
    ads: INITIAL_LINK,
  });
  const [mock, setMock] = useState<PerInstance<boolean>>({ main: false, ads: false });
  const [lastUpdate, setLastUpdate] = useState<Date | null>(null);
  const [acts, setActs] = useState<Record<string, string>>({});
  // The host the feed last said it lost; null once it hears it again.
  const [feedLostHost, setFeedLostHost] = useState<string | null>(null);

  const mainCfg = config?.vmix_main;
  const mainOn = mainCfg?.enabled ?? false;
  const mainHost = hostOf(mainCfg?.ip ?? '');
  const mainPort = mainCfg?.port ?? 0;
  const adsOn = config?.vmix_ads.enabled ?? false;
  const adsHost = hostOf(config?.vmix_ads.ip ?? '');
  const adsPort = config?.vmix_ads.port ?? 0;
  const clients = useMemo(() => {
    const transport = bridge.kind === 'browser' ? ('passthrough' as const) : ('direct' as const);
    const call: BridgeCall = (name, ...args) => bridge.call(name, ...args);
    const result: Partial<PerInstance<VmixApiService>> = {};
    if (mainOn) result.main = new VmixApiService(mainHost, mainPort, { transport, call });
    if (adsOn) result.ads = new VmixApiService(adsHost, adsPort, { transport, call });
    return result;
  }, [mainOn, mainHost, mainPort, adsOn, adsHost, adsPort, bridge]);

  // The latest values for the timers and event handlers, which outlive renders.
  const live = useLatest({ clients, link, config, inputs });
  const mockRef = useRef(mock);
  const lastUpdateRef = useRef<number | null>(null);
  // The host the activity feed hears now; null while it does not (or is stopped).
  const feedHostRef = useRef<string | null>(null);

  const record = useCallback((instance: VmixInstance, success: boolean) => {
    setLink((prev) => ({ ...prev, [instance]: afterProbe(prev[instance], success) }));
  }, []);

  const readMockFlags = useCallback(async (): Promise<PerInstance<boolean>> => {
    const flag = async (target: VmixInstance) => {
      try {
        const mode = await bridge.call('GetVmixMode', target);
        return mode?.mode === 'mock';
      } catch {
        return false;
      }
    };
    const [main, ads] = await Promise.all([flag('main'), flag('ads')]);
    const flags = { main, ads };
    const before = mockRef.current;
    setMock(flags);
    mockRef.current = flags;
    // Leaving mock mode: the file's inputs no longer stand for anything.
    for (const instance of ['main', 'ads'] as const)
      if (before[instance] && !flags[instance]) setInputs((prev) => ({ ...prev, [instance]: [] }));
    return flags;
  }, [bridge]);

  const refreshInstance = useCallback(
    async (instance: VmixInstance, isMock: boolean) => {
      if (isMock) {
        try {
          const list = await bridge.call('GetVmixInputs', instance);
          setInputs((prev) => ({ ...prev, [instance]: list ?? [] }));
          record(instance, true);
        } catch {
          record(instance, false);
        }
        return;
      }
      const client = live.current.clients[instance];
      if (!client) return;
      try {
        if (!(await client.testConnection())) {
          record(instance, false);
          return;
        }
        record(instance, true);
        const state = await client.fetchVmixData();
        setRaw((prev) => ({ ...prev, [instance]: state }));
        setInputs((prev) => ({ ...prev, [instance]: state.inputs }));
        client.setLastInputs(state.inputs);
        if (instance === 'main') {
          lastUpdateRef.current = Date.now();
          setLastUpdate(new Date());
        }
      } catch (error) {
        if (instance !== 'main') {
          record(instance, false);
          return;
        }
        console.warn('vMix read through the page failed, asking the backend', error);
        try {
          if (!(await bridge.call('TestVmixConnection', 'main'))) {
            record(instance, false);
            return;
          }
          const list = await bridge.call('GetVmixInputs', 'main');
          setInputs((prev) => ({ ...prev, main: list ?? [] }));
          record(instance, true);
        } catch {
          record(instance, false);
        }
      }
    },
    [bridge, record, live],
  );

  const refresh = useCallback(
    async (force = false) => {
      if (
        !force &&
        lastUpdateRef.current !== null &&
        Date.now() - lastUpdateRef.current < MIN_REFRESH_GAP_MS
      )
        return;
      const flags = await readMockFlags();
      await refreshInstance('main', flags.main);
      if (live.current.config?.vmix_ads.enabled) await refreshInstance('ads', flags.ads);
    },
    [readMockFlags, refreshInstance, live],
  );

  const onReloadedRef = useLatest(onReloaded);
  const reload = useCallback(async () => {
    lastUpdateRef.current = null;
    setLastUpdate(null);
    await refresh(true);
    window.refreshVmixThumbnails?.();
    window.dispatchEvent(new Event('vmixDataReloaded'));
    onReloadedRef.current();
  }, [refresh, onReloadedRef]);

  const updateMockMode = useCallback(async () => {
    await readMockFlags();
  }, [readMockFlags]);

  // Refresh at once and then periodically; restarts with the settings or the clients.
  const period = config ? refreshPeriodMs(config) : null;
  useEffect(() => {
    if (!config) return;
    const first = setTimeout(() => void refresh(false), 0);
    if (period === null) {
      console.info('🔄 Auto-Refresh deaktiviert (nur manuell)');
      return () => clearTimeout(first);
    }
    const timer = setInterval(() => void refresh(false), period);
    return () => {
      clearTimeout(first);
      clearInterval(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the config object changes identity on every save
  }, [period, clients, refresh, config === null]);

  // Reconnect probe for instances that are lost and not served from a file.
  const reloadRef = useLatest(reload);
  const reconnect = useCallback(
    (instance: VmixInstance) => {
      const { config: cfg, link: lk } = live.current;
      if (!cfg) return;
      const enabled = instance === 'main' ? cfg.vmix_main.enabled : cfg.vmix_ads.enabled;
      if (!enabled || lk[instance].connected || mockRef.current[instance]) return;
      bridge.call('TestVmixConnection', instance).then(
        (ok) => {
          if (ok !== true) return;
          setLink((prev) => ({ ...prev, [instance]: { connected: true, failures: 0 } }));
          void reloadRef.current();
        },
        () => undefined,
      );
    },
    [bridge, live, reloadRef],
  );
  useEffect(() => {
    const timer = setInterval(() => {
      reconnect('main');
      reconnect('ads');
    }, PROBE_PERIOD_MS);
    return () => clearInterval(timer);
  }, [reconnect]);

  // Light probe: a connected instance that the activity feed does not hear (the second
  // instance always, the main one while its TCP port is out of reach) would otherwise be
  // noticed gone only after three failed refreshes.
  useEffect(() => {
    const inFlight = { main: false, ads: false };
    const timer = setInterval(() => {
      const { config: cfg, link: lk, clients: cl } = live.current;
      if (!cfg) return;
      for (const instance of ['main', 'ads'] as const) {
        const client = cl[instance];
        const probe = needsLightProbe({
          enabled: instance === 'main' ? cfg.vmix_main.enabled : cfg.vmix_ads.enabled,
          link: lk[instance],
          mock: mockRef.current[instance],
          feedConnected: instance === 'main' && feedHostRef.current !== null,
        });
        if (!probe || !client || inFlight[instance]) continue;
        inFlight[instance] = true;
        void withTimeout(client.testConnection(), LIGHT_PROBE_TIMEOUT_MS).then((ok) => {
          inFlight[instance] = false;
          // The instance may have been switched to a file or another address meanwhile.
          if (ok || live.current.clients[instance] !== client || mockRef.current[instance]) return;
          setLink((prev) => ({ ...prev, [instance]: afterLightProbe(prev[instance], ok) }));
        });
      }
    }, LIGHT_PROBE_PERIOD_MS);
    return () => clearInterval(timer);
  }, [live]);

  // Activity feed: the backend runs it from the saved settings (at start-up and after every
  // save); the page asks for the same once its settings change, by the same rule, so that a
  // page built before the save does not wait for it.
  useEffect(() => {
    if (!mainCfg) return;
    const wanted = mainCfg.enabled && !mainCfg.use_mock_file;
    // A feed for another host, or none, says nothing about the instance until it reports.
    if (!wanted || feedHostRef.current !== hostOf(mainCfg.ip)) feedHostRef.current = null;
    const call = wanted
      ? bridge.call('StartVmixActs', hostOf(mainCfg.ip))
      : bridge.call('StopVmixActs');
    call.catch((error: unknown) => console.warn('activity feed', error));
  }, [bridge, mainCfg]);

  // The feed hears the main vMix or lost it: lost disconnects at once; heard again, the
  // reconnect probe runs now instead of at its next tick.
  useEffect(
    () =>
      bridge.on('vmix-acts-link', (value) => {
        const { host, connected } = value;
        const cfg = live.current.config?.vmix_main;
        if (!cfg?.enabled || typeof host !== 'string' || host !== hostOf(cfg.ip)) return;
        feedHostRef.current = connected === true ? host : null;
        setFeedLostHost(connected === true ? null : host);
        if (mockRef.current.main) return;
        if (connected === true) {
          reconnect('main');
          return;
        }
        setLink((prev) => ({ ...prev, main: afterFeedLink(prev.main, false) }));
      }),
    [bridge, live, reconnect],
  );

  useEffect(
    () =>
      bridge.on('vmix-acts', (value) => {
        if (value && typeof value === 'object') setActs(value);
      }),
    [bridge],
  );

  // The backend went away: what was read through it is old news, and the reconnect probe
  // brings each instance back once the backend answers again.
  useEffect(
    () =>
      bridge.onBackendLost?.((lost) => {
        if (!lost) return;
        setLink((prev) => ({
          main: afterFeedLink(prev.main, false),
          ads: afterFeedLink(prev.ads, false),
        }));
      }),
    [bridge],
  );

  // A list input that moves on to its next item: read the state again shortly after.
  const seenSeq = useRef(new Map<number, string | undefined>());
  useEffect(() => {
    if (mockRef.current.main) return;
    let changed = false;
    for (const input of live.current.inputs.main) {
      if (input.type.toLowerCase() !== 'videolist') continue;
      const seq = acts[`InputPlayingSeq:${input.number}`];
      if (seenSeq.current.has(input.number) && seenSeq.current.get(input.number) !== seq)
        changed = true;
      seenSeq.current.set(input.number, seq);
    }
    if (!changed) return;
    const timer = setTimeout(() => void refresh(true), LIST_FOLLOW_UP_MS);
    return () => clearTimeout(timer);
  }, [acts, refresh, live]);

  // The feed names an input the list lacks: the vMix document changed (another preset, inputs
  // added), so the list is read again instead of waiting for the next period or Refresh. Once
  // per set of unknown numbers: the map keeps the keys of a run's earlier documents.
  const askedForUnknown = useRef('');
  const newInputsTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    if (mock.main || inputs.main.length === 0) return;
    const unknown = unknownFeedInputs(acts, inputs.main);
    if (unknown === askedForUnknown.current) return;
    askedForUnknown.current = unknown;
    // Not cancelled by the next feed event: that one would find the same numbers and not ask.
    if (unknown === '' || newInputsTimer.current !== null) return;
    newInputsTimer.current = setTimeout(() => {
      newInputsTimer.current = null;
      void refresh(true);
    }, NEW_INPUTS_FOLLOW_UP_MS);
  }, [acts, inputs.main, mock.main, refresh]);
  useEffect(
    () => () => {
      if (newInputsTimer.current !== null) clearTimeout(newInputsTimer.current);
    },
    [],
  );

  return {
    services: clients,
    inputs,
    raw,
    link,
    mock,
    lastUpdate,
    acts,
    // Another host is another feed, which has lost nothing yet.
    feedLost: mainOn && feedLostHost === mainHost,
    refresh,
    reload,
    updateMockMode,
  };
}
