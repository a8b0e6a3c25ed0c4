import type { Bridge, Unsubscribe } from '../bridge';
import type { Config } from '../model/config';
import type { VmixInput, VmixInstance, VmixState } from '../model/vmix';
import { refreshPeriodMs } from '../plan/effectiveConfig';
import type { TallyStore } from '../vmix/tallyStore';
import { VmixApiService, vmixHost as hostOf, type BridgeCall } from '../vmix/VmixApiService';
import {
  afterFeedLink,
  afterLightProbe,
  afterProbe,
  INITIAL_LINK,
  needsLightProbe,
  tallyIsLive,
  type LinkState,
} from './connection';
import { unknownFeedInputs } from './feedInputs';

type PerInstance<T> = Record<VmixInstance, T>;

/** What the views show of both vMix instances. A new object only when one of its parts changed. */
export interface VmixLinkState {
  services: Partial<PerInstance<VmixApiService>>;
  inputs: PerInstance<VmixInput[]>;
  raw: PerInstance<VmixState | null>;
  link: PerInstance<LinkState>;
  mock: PerInstance<boolean>;
  lastUpdate: Date | null;
  /**
   * The activity feed lost the main vMix (its subscription closed or went silent) and has not
   * heard it since: the tally it gave is stale, whatever HTTP answers.
   */
  feedLost: boolean;
}

export interface VmixLinkDeps {
  bridge: Pick<Bridge, 'kind' | 'call' | 'on'> &
    Partial<Pick<Bridge, 'backendLost' | 'onBackendLost'>>;
  /** Takes the activity feed's program and preview while the main instance is live. */
  tally: TallyStore;
  /** Runs once the forced reload is done (toast, "vmixDataReloaded"). */
  onReloaded?: () => void;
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

const INSTANCES = ['main', 'ads'] as const;

/**
 * The page's link to both vMix instances, outside the views: one client per enabled instance,
 * the periodic state refresh, reconnect and light probes, mock flags and the activity feed.
 * The feed's map goes straight into the tally store and is no part of the state the views read,
 * so a feed event re-renders only the buttons whose tally it changed.
 */
export class VmixLink {
  private state: VmixLinkState = {
    services: {},
    inputs: { main: [], ads: [] },
    raw: { main: null, ads: null },
    link: { main: INITIAL_LINK, ads: INITIAL_LINK },
    mock: { main: false, ads: false },
    lastUpdate: null,
    feedLost: false,
  };
  private readonly listeners = new Set<() => void>();
  private config: Config | null = null;
  private acts: Record<string, string> = {};
  /** The host the feed last said it lost; null once it hears it again. */
  private feedLostHost: string | null = null;
  /** The host the activity feed hears now; null while it does not (or is stopped). */
  private feedHost: string | null = null;
  private lastUpdateAt: number | null = null;
  /** What the clients were built for; they are built again only when it changes. */
  private clientsKey = '';
  /** What the refresh schedule was set for; it restarts when it changes. */
  private scheduleKey: string | null = null;
  private schedule: Array<() => void> = [];
  private running: Array<() => void> | null = null;
  /** Each list input's last InputPlayingSeq, by number. */
  private readonly seenSeq = new Map<number, string | undefined>();
  private listTimer: ReturnType<typeof setTimeout> | null = null;
  private askedForUnknown = '';
  private newInputsTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: VmixLinkDeps) {}

  subscribe = (listener: () => void): Unsubscribe => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  getSnapshot = (): VmixLinkState => this.state;

  /**
   * The settings changed (or arrived): the clients follow the addresses, the refresh its
   * period, and the backend is asked to run the activity feed by the same rule it applies.
   */
  setConfig(config: Config): void {
    const before = this.config;
    if (before === config) return;
    this.config = config;
    this.buildClients();
    // The backend runs the feed from the saved settings (at start-up and after every save); the
    // page asks for the same once its settings change, so that a page built before the save does
    // not wait for it.
    if (before?.vmix_main !== config.vmix_main) {
      const main = config.vmix_main;
      const wanted = main.enabled && !main.use_mock_file;
      // A feed for another host, or none, says nothing about the instance until it reports.
      if (!wanted || this.feedHost !== hostOf(main.ip)) this.feedHost = null;
      const call = wanted
        ? this.deps.bridge.call('StartVmixActs', hostOf(main.ip))
        : this.deps.bridge.call('StopVmixActs');
      call.catch((error: unknown) => console.warn('activity feed', error));
    }
    this.update({ feedLost: this.feedLostNow() });
    this.updateTally();
    if (this.running) this.reschedule();
  }

  /**
   * Starts the timers and listens to the backend's events; the returned function stops both.
   * A link may be started again after it was stopped.
   */
  start(): () => void {
    if (this.running) return () => undefined;
    const { bridge } = this.deps;
    const stops: Array<() => void> = [];
    this.running = stops;

    const probe = setInterval(() => {
      this.reconnect('main');
      this.reconnect('ads');
    }, PROBE_PERIOD_MS);
    stops.push(() => clearInterval(probe));
    stops.push(this.startLightProbe());

    // The feed hears the main vMix or lost it: lost disconnects at once; heard again, the
    // reconnect probe runs now instead of at its next tick.
    stops.push(
      bridge.on('vmix-acts-link', (value) => {
        const { host, connected } = value;
        const cfg = this.config?.vmix_main;
        if (!cfg?.enabled || typeof host !== 'string' || host !== hostOf(cfg.ip)) return;
        this.feedHost = connected === true ? host : null;
        this.feedLostHost = connected === true ? null : host;
        this.update({ feedLost: this.feedLostNow() });
        if (this.state.mock.main) return;
        if (connected === true) {
          this.reconnect('main');
          return;
        }
        this.setLink('main', afterFeedLink(this.state.link.main, false));
      }),
    );
    stops.push(
      bridge.on('vmix-acts', (value) => {
        if (!value || typeof value !== 'object') return;
        this.acts = value;
        this.updateTally();
        this.followList();
        this.followUnknownInputs();
      }),
    );
    // The backend went away: what was read through it is old news, and the reconnect probe
    // brings each instance back once the backend answers again. The tally clears meanwhile.
    const offLost = bridge.onBackendLost?.((lost) => {
      this.updateTally();
      if (!lost) return;
      this.update({
        link: {
          main: afterFeedLink(this.state.link.main, false),
          ads: afterFeedLink(this.state.link.ads, false),
        },
      });
    });
    if (offLost) stops.push(offLost);

    this.reschedule();
    this.updateTally();
    return () => {
      if (this.running !== stops) return;
      this.running = null;
      for (const stop of stops) stop();
      this.clearSchedule();
      for (const timer of [this.listTimer, this.newInputsTimer])
        if (timer !== null) clearTimeout(timer);
      this.listTimer = null;
      this.newInputsTimer = null;
    };
  }

  /** A refresh; unless forced, nothing happens within 10 s of the last live update. */
  refresh = async (force = false): Promise<void> => {
    if (!force && this.lastUpdateAt !== null && Date.now() - this.lastUpdateAt < MIN_REFRESH_GAP_MS)
      return;
    const flags = await this.readMockFlags();
    await this.refreshInstance('main', flags.main);
    if (this.config?.vmix_ads.enabled) await this.refreshInstance('ads', flags.ads);
  };

  /** Mock flags afresh, forced refresh, thumbnails, "vMix inputs reloaded". */
  reload = async (): Promise<void> => {
    this.lastUpdateAt = null;
    this.update({ lastUpdate: null });
    await this.refresh(true);
    window.refreshVmixThumbnails?.();
    window.dispatchEvent(new Event('vmixDataReloaded'));
    this.deps.onReloaded?.();
  };

  updateMockMode = async (): Promise<void> => {
    await this.readMockFlags();
  };

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }

  /** Replaces the parts given; listeners hear of it only when one of them is new. */
  private update(parts: Partial<VmixLinkState>): void {
    const next = { ...this.state, ...parts };
    const keys = Object.keys(parts) as (keyof VmixLinkState)[];
    if (keys.every((key) => Object.is(next[key], this.state[key]))) return;
    const mockWas = this.state.mock.main;
    const inputsWere = this.state.inputs.main;
    this.state = next;
    this.emit();
    this.updateTally();
    if (next.mock.main !== mockWas || next.inputs.main !== inputsWere) this.followUnknownInputs();
  }

  private setLink(instance: VmixInstance, link: LinkState): void {
    this.update({ link: { ...this.state.link, [instance]: link } });
  }

  private setInputs(instance: VmixInstance, inputs: VmixInput[]): void {
    this.update({ inputs: { ...this.state.inputs, [instance]: inputs } });
  }

  /** Another host is another feed, which has lost nothing yet. */
  private feedLostNow(): boolean {
    const main = this.config?.vmix_main;
    return (main?.enabled ?? false) && this.feedLostHost === hostOf(main?.ip ?? '');
  }

  /** The tally follows the activity feed while the main instance is live. */
  private updateTally(): void {
    this.deps.tally.update(
      this.acts,
      tallyIsLive({
        enabled: this.config?.vmix_main.enabled ?? false,
        mock: this.state.mock.main,
        feedLost: this.state.feedLost,
        backendLost: this.deps.bridge.backendLost?.() ?? false,
      }),
    );
  }

  private buildClients(): void {
    const cfg = this.config;
    if (!cfg) return;
    const { bridge } = this.deps;
    const main = { on: cfg.vmix_main.enabled, host: hostOf(cfg.vmix_main.ip ?? '') };
    const ads = { on: cfg.vmix_ads.enabled, host: hostOf(cfg.vmix_ads.ip ?? '') };
    const key = JSON.stringify([main, cfg.vmix_main.port, ads, cfg.vmix_ads.port]);
    if (key === this.clientsKey) return;
    this.clientsKey = key;
    const transport = bridge.kind === 'browser' ? ('passthrough' as const) : ('direct' as const);
    const call: BridgeCall = (name, ...args) => bridge.call(name, ...args);
    const services: Partial<PerInstance<VmixApiService>> = {};
    if (main.on)
      services.main = new VmixApiService(main.host, cfg.vmix_main.port, { transport, call });
    if (ads.on) services.ads = new VmixApiService(ads.host, cfg.vmix_ads.port, { transport, call });
    this.update({ services });
  }

  private clearSchedule(): void {
    for (const stop of this.schedule) stop();
    this.schedule = [];
    this.scheduleKey = null;
  }

  /** Refresh at once and then periodically; restarts with the period or the clients. */
  private reschedule(): void {
    const cfg = this.config;
    if (!cfg) return;
    const period = refreshPeriodMs(cfg);
    const key = `${period}|${this.clientsKey}`;
    if (key === this.scheduleKey) return;
    this.clearSchedule();
    this.scheduleKey = key;
    const first = setTimeout(() => void this.refresh(false), 0);
    this.schedule.push(() => clearTimeout(first));
    if (period === null) {
      console.info('🔄 Auto-Refresh deaktiviert (nur manuell)');
      return;
    }
    const timer = setInterval(() => void this.refresh(false), period);
    this.schedule.push(() => clearInterval(timer));
  }

  private record(instance: VmixInstance, success: boolean): void {
    this.setLink(instance, afterProbe(this.state.link[instance], success));
  }

  private async readMockFlags(): Promise<PerInstance<boolean>> {
    const { bridge } = this.deps;
    const flag = async (target: VmixInstance) => {
      try {
        const mode = await bridge.call('GetVmixMode', target);
        return mode?.mode === 'mock';
      } catch {
        return false;
      }
    };
    const [main, ads] = await Promise.all([flag('main'), flag('ads')]);
    const before = this.state.mock;
    const flags = before.main === main && before.ads === ads ? before : { main, ads };
    // Leaving mock mode: the file's inputs no longer stand for anything.
    let inputs = this.state.inputs;
    for (const instance of INSTANCES)
      if (before[instance] && !flags[instance]) inputs = { ...inputs, [instance]: [] };
    this.update({ mock: flags, inputs });
    return flags;
  }

  private async refreshInstance(instance: VmixInstance, isMock: boolean): Promise<void> {
    const { bridge } = this.deps;
    if (isMock) {
      try {
        const list = await bridge.call('GetVmixInputs', instance);
        this.setInputs(instance, list ?? []);
        this.record(instance, true);
      } catch {
        this.record(instance, false);
      }
      return;
    }
    const client = this.state.services[instance];
    if (!client) return;
    try {
      if (!(await client.testConnection())) {
        this.record(instance, false);
        return;
      }
      this.record(instance, true);
      const state = await client.fetchVmixData();
      client.setLastInputs(state.inputs);
      const parts: Partial<VmixLinkState> = {
        raw: { ...this.state.raw, [instance]: state },
        inputs: { ...this.state.inputs, [instance]: state.inputs },
      };
      if (instance === 'main') {
        this.lastUpdateAt = Date.now();
        parts.lastUpdate = new Date();
      }
      this.update(parts);
    } catch (error) {
      if (instance !== 'main') {
        this.record(instance, false);
        return;
      }
      console.warn('vMix read through the page failed, asking the backend', error);
      try {
        if (!(await bridge.call('TestVmixConnection', 'main'))) {
          this.record(instance, false);
          return;
        }
        const list = await bridge.call('GetVmixInputs', 'main');
        this.setInputs('main', list ?? []);
        this.record(instance, true);
      } catch {
        this.record(instance, false);
      }
    }
  }

  /** Reconnect probe for an instance that is lost and not served from a file. */
  private reconnect(instance: VmixInstance): void {
    const cfg = this.config;
    if (!cfg) return;
    const enabled = instance === 'main' ? cfg.vmix_main.enabled : cfg.vmix_ads.enabled;
    if (!enabled || this.state.link[instance].connected || this.state.mock[instance]) return;
    this.deps.bridge.call('TestVmixConnection', instance).then(
      (ok) => {
        if (ok !== true) return;
        this.setLink(instance, { connected: true, failures: 0 });
        void this.reload();
      },
      () => undefined,
    );
  }

  /**
   * Light probe: a connected instance that the activity feed does not hear (the second
   * instance always, the main one while its TCP port is out of reach) would otherwise be
   * noticed gone only after three failed refreshes.
   */
  private startLightProbe(): () => void {
    const inFlight = { main: false, ads: false };
    const timer = setInterval(() => {
      const cfg = this.config;
      if (!cfg) return;
      for (const instance of INSTANCES) {
        const client = this.state.services[instance];
        const probe = needsLightProbe({
          enabled: instance === 'main' ? cfg.vmix_main.enabled : cfg.vmix_ads.enabled,
          link: this.state.link[instance],
          mock: this.state.mock[instance],
          feedConnected: instance === 'main' && this.feedHost !== null,
        });
        if (!probe || !client || inFlight[instance]) continue;
        inFlight[instance] = true;
        void withTimeout(client.testConnection(), LIGHT_PROBE_TIMEOUT_MS).then((ok) => {
          inFlight[instance] = false;
          // The instance may have been switched to a file or another address meanwhile.
          if (ok || this.state.services[instance] !== client || this.state.mock[instance]) return;
          this.setLink(instance, afterLightProbe(this.state.link[instance], ok));
        });
      }
    }, LIGHT_PROBE_PERIOD_MS);
    return () => clearInterval(timer);
  }

  /**
   * A list input that moves on to its next item: read the state again shortly after. The read
   * waits for the burst of lines its move sends, so a later move within the wait starts it again.
   */
  private followList(): void {
    if (this.state.mock.main) return;
    let changed = false;
    for (const input of this.state.inputs.main) {
      if (input.type.toLowerCase() !== 'videolist') continue;
      const seq = this.acts[`InputPlayingSeq:${input.number}`];
      if (this.seenSeq.has(input.number) && this.seenSeq.get(input.number) !== seq) changed = true;
      this.seenSeq.set(input.number, seq);
    }
    if (!changed) return;
    if (this.listTimer !== null) clearTimeout(this.listTimer);
    this.listTimer = setTimeout(() => {
      this.listTimer = null;
      void this.refresh(true);
    }, LIST_FOLLOW_UP_MS);
  }

  /**
   * The feed names an input the list lacks: the vMix document changed (another preset, inputs
   * added), so the list is read again instead of waiting for the next period or Refresh. Once
   * per set of unknown numbers: the map keeps the keys of a run's earlier documents.
   */
  private followUnknownInputs(): void {
    const { mock, inputs } = this.state;
    if (!this.running || mock.main || inputs.main.length === 0) return;
    const unknown = unknownFeedInputs(this.acts, inputs.main);
    if (unknown === this.askedForUnknown) return;
    this.askedForUnknown = unknown;
    // Not put off by the next feed event: that one would find the same numbers and not ask.
    if (unknown === '' || this.newInputsTimer !== null) return;
    this.newInputsTimer = setTimeout(() => {
      this.newInputsTimer = null;
      void this.refresh(true);
    }, NEW_INPUTS_FOLLOW_UP_MS);
  }
}
