import type { Bridge } from '../bridge';
// The page's own vMix client: function calls and state reads over vMix's HTTP
// interface, one instance per enabled vMix. It writes nothing to the logs itself:
// functions sent through vmix/send.ts are written as command lines there, whatever
// road they took.

import type { VmixInput, VmixOverlay, VmixState } from '../model/vmix';
import { errorText } from '../ui/services';
import { parseVmixState } from './parseVmixState';
import { answerText } from './send';

/**
 * How requests reach vMix. 'direct': http://<ip>:<port>/api/ (the desktop
 * window may call the configured instances). 'passthrough': the browser host's
 * same-origin route /vmix/<ip>:<port>/api/, which forwards path and query.
 */
export type VmixTransport = 'direct' | 'passthrough';

/** A backend operation by name, as `bridge.call` offers it. */
export type BridgeCall = Bridge['call'];

/** The thumbnail server's list of an input's items: `items.json` text or its parsed object. */
export type ThumbServerItems = (inputKey: string) => Promise<unknown>;

type FetchFn = (url: string, init?: RequestInit) => Promise<Response>;

export interface VmixApiServiceOptions {
  transport?: VmixTransport;
  fetch?: FetchFn;
  /** Used for `ListItemsFromThumbServer` when no `thumbServer` is given. */
  call?: BridgeCall;
  thumbServer?: ThumbServerItems;
}

export type VmixParamValue = string | number | boolean | null | undefined;
export type VmixParams = Record<string, VmixParamValue>;

export type VmixCommandResult =
  | { success: true; result: string; command: string; params: VmixParams }
  | {
      success: false;
      error: string;
      command: string;
      params: VmixParams;
      /** vMix answered with this failure status... */
      status?: number;
      /** ...and this text of its own (one line, bounded), when it gave one. */
      answer?: string;
    };

export interface MeasureDurationsOptions {
  inputKey: string;
  /** 1-based item numbers. */
  indices: readonly number[];
  onProgress?: (done: number, total: number, index: number, ms: number) => void;
  shouldAbort?: () => boolean;
  stepDelayMs?: number;
  perCallTimeoutMs?: number;
  /** Never switch items on air: answer from the thumbnail server or not at all. */
  serverOnly?: boolean;
}

export interface DurationReport {
  success: boolean;
  /** item index → ms */
  durations: Record<number, number>;
  totalMs: number;
  cancelled?: boolean;
  error?: string;
  needsVmix?: boolean;
  source?: 'thumbserver';
}

const kAcceptXml = 'application/xml, text/xml, */*';

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Rejects with "vMix-Timeout (<ms>ms)" when `work` takes longer than ms. */
function raceTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`vMix-Timeout (${ms}ms)`)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

function sumOf(durations: Record<number, number>): number {
  return Object.values(durations).reduce((sum, ms) => sum + ms, 0);
}

/** The host of an instance: an empty or blank address means this machine. */
export function vmixHost(ip: string | undefined): string {
  return (ip ?? '').trim() === '' ? 'localhost' : (ip ?? '');
}

/** Where an instance's `/api/` requests go on the given transport. */
export function vmixRequestUrl(ip: string, port: number, transport: VmixTransport = 'direct') {
  return transport === 'passthrough' ? `/vmix/${ip}:${port}/api/` : `http://${ip}:${port}/api/`;
}

export class VmixApiService {
  readonly ip: string;
  readonly port: number;
  readonly baseUrl: string;
  readonly apiUrl: string;
  /** Inputs of the last successful state read, stored by the caller. */
  lastInputs: VmixInput[] = [];
  /** Overlay channels of the last state read. */
  lastOverlays: VmixOverlay[] = [];

  /** The URL requests go to; apiUrl itself or the browser host's pass-through. */
  private readonly requestUrl: string;
  private readonly fetchFn: FetchFn;
  private readonly thumbServer: ThumbServerItems | undefined;

  /** Without an address: vMix on this machine, never a guessed LAN address. */
  constructor(ip = '127.0.0.1', port = 8088, options: VmixApiServiceOptions = {}) {
    this.ip = ip;
    this.port = port;
    this.baseUrl = `http://${ip}:${port}`;
    this.apiUrl = `${this.baseUrl}/api/`;
    this.requestUrl = vmixRequestUrl(ip, port, options.transport);
    // Looked up per call so that a fetch replaced later (tests, polyfills) is used.
    const custom = options.fetch;
    this.fetchFn = custom ?? ((url, init) => globalThis.fetch(url, init));
    const call = options.call;
    this.thumbServer =
      options.thumbServer ??
      (call ? (inputKey) => call('ListItemsFromThumbServer', inputKey) : undefined);
    console.log('VmixApiService initialized:', this.apiUrl);
  }

  /**
   * Calls one vMix function. Never rejects: failures come back with
   * `success` false and the reason in `error`. Values are percent-encoded,
   * the function name and parameter names are not; null and undefined
   * values are left out.
   */
  async executeCommand(
    fn: string,
    params: VmixParams = {},
    timeoutMs = 5000,
  ): Promise<VmixCommandResult> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    try {
      let url = `${this.requestUrl}?Function=${fn}`;
      for (const [key, value] of Object.entries(params)) {
        if (value === undefined || value === null) continue;
        url += `&${key}=${encodeURIComponent(String(value))}`;
      }
      const response = await this.fetchFn(url, { signal: controller.signal });
      if (!response.ok) {
        // vMix says why in the body ("Input not found: 99"); the status text only says 500.
        const answer = answerText(await response.text().catch(() => ''));
        const error = `HTTP ${response.status}: ${answer || response.statusText}`;
        return {
          success: false,
          error,
          command: fn,
          params,
          status: response.status,
          ...(answer ? { answer } : {}),
        };
      }
      const result = await response.text();
      return { success: true, result, command: fn, params };
    } catch (e) {
      const error = controller.signal.aborted
        ? `vMix nicht erreichbar (Timeout ${timeoutMs}ms)`
        : errorText(e);
      return { success: false, error, command: fn, params };
    } finally {
      clearTimeout(timer);
    }
  }

  /** True when vMix answers its state document with a 2xx status. No time-out of its own. */
  async testConnection(): Promise<boolean> {
    try {
      const response = await this.fetchFn(this.requestUrl, { headers: { Accept: kAcceptXml } });
      if (!response.ok) return false;
      const body = await response.text();
      console.log('vMix connection OK, response length:', body.length);
      return true;
    } catch {
      return false;
    }
  }

  /**
   * Reads and parses the state document and keeps its overlays in
   * `lastOverlays`. Rejects with "HTTP <status>: <text>", a transport error,
   * "Invalid XML from vMix API" or "No vmix element found in XML".
   */
  async fetchVmixData(): Promise<VmixState> {
    const response = await this.fetchFn(this.requestUrl, { headers: { Accept: kAcceptXml } });
    if (!response.ok) throw new Error(`HTTP ${response.status}: ${response.statusText}`);
    const state = parseVmixState(await response.text());
    this.lastOverlays = state.overlays;
    return state;
  }

  setLastInputs(inputs: VmixInput[]): void {
    this.lastInputs = inputs;
  }

  /**
   * Play lengths of list items. The thumbnail server answers first; items it
   * does not know are measured by selecting each in vMix and reading the
   * input's duration, which switches the list on air (hence `serverOnly`).
   * The selection vMix had before is restored afterwards.
   */
  async measureVideoListDurations(options: MeasureDurationsOptions): Promise<DurationReport> {
    const { inputKey, indices, onProgress, serverOnly = false } = options;
    if (!inputKey || indices.length === 0) {
      return { success: false, error: 'inputKey oder indices fehlen', durations: {}, totalMs: 0 };
    }
    const total = indices.length;
    const fromServer = await this.durationsFromThumbServer(inputKey);

    const known: Record<number, number> = {};
    let done = 0;
    const unknown: number[] = [];
    for (const index of indices) {
      const ms = fromServer.get(index);
      if (ms === undefined) {
        unknown.push(index);
        continue;
      }
      known[index] = ms;
      done++;
      onProgress?.(done, total, index, ms);
    }

    if (unknown.length === 0) {
      return {
        success: true,
        durations: known,
        totalMs: sumOf(known),
        cancelled: false,
        source: 'thumbserver',
      };
    }
    if (serverOnly) {
      return {
        success: false,
        needsVmix: true,
        error: 'durations not available from thumbnail server',
        durations: {},
        totalMs: 0,
      };
    }

    const report = await this.measureThroughVmix(options, unknown, done, total);
    for (const [index, ms] of Object.entries(known)) {
      report.durations[Number(index)] = ms;
      report.totalMs += ms;
    }
    return report;
  }

  /** Item index → ms for the items the thumbnail server knows a length of; empty on any failure. */
  private async durationsFromThumbServer(inputKey: string): Promise<Map<number, number>> {
    const known = new Map<number, number>();
    if (!this.thumbServer) return known;
    try {
      const answer = await this.thumbServer(inputKey);
      const parsed: unknown = typeof answer === 'string' ? JSON.parse(answer) : answer;
      const items = (parsed as { items?: unknown } | null)?.items;
      if (!Array.isArray(items)) return known;
      for (const item of items as Array<{ index?: unknown; durationMs?: unknown } | null>) {
        const index = Number(item?.index);
        const ms = Number(item?.durationMs);
        if (Number.isInteger(index) && ms > 0) known.set(index, ms);
      }
    } catch (e) {
      console.warn('Thumbnail server has no list durations:', errorText(e));
      known.clear();
    }
    return known;
  }

  private async measureThroughVmix(
    options: MeasureDurationsOptions,
    indices: number[],
    doneBefore: number,
    total: number,
  ): Promise<DurationReport> {
    const { inputKey, onProgress, shouldAbort } = options;
    const stepDelayMs = options.stepDelayMs ?? 200;
    const perCallTimeoutMs = options.perCallTimeoutMs ?? 3000;
    const isTarget = (input: VmixInput) =>
      input.key === inputKey || String(input.number) === inputKey;
    const selectIndex = async (index: number) => {
      const sent = await raceTimeout(
        this.executeCommand('SelectIndex', { Input: inputKey, Value: index }),
        perCallTimeoutMs,
      );
      if (!sent.success) throw new Error(sent.error);
    };

    let restoreIndex: number;
    try {
      const state = await raceTimeout(this.fetchVmixData(), perCallTimeoutMs);
      restoreIndex = state.inputs.find(isTarget)?.selectedIndex ?? 0;
    } catch (e) {
      return {
        success: false,
        error: errorText(e),
        durations: {},
        totalMs: 0,
        cancelled: false,
      };
    }

    const durations: Record<number, number> = {};
    let totalMs = 0;
    let done = doneBefore;
    let cancelled = false;
    let error: string | undefined;
    try {
      for (const index of indices) {
        if (shouldAbort?.()) {
          cancelled = true;
          break;
        }
        await selectIndex(index);
        await delay(stepDelayMs);
        if (shouldAbort?.()) {
          cancelled = true;
          break;
        }
        const state = await raceTimeout(this.fetchVmixData(), perCallTimeoutMs);
        const ms = state.inputs.find(isTarget)?.duration ?? 0;
        durations[index] = ms;
        totalMs += ms;
        done++;
        onProgress?.(done, total, index, ms);
      }
    } catch (e) {
      error = errorText(e);
    }

    if (restoreIndex > 0) {
      try {
        await selectIndex(restoreIndex);
      } catch (e) {
        console.warn(`Restoring item ${restoreIndex} of ${inputKey} failed:`, errorText(e));
      }
    }

    if (error !== undefined) return { success: false, error, durations, totalMs, cancelled };
    return { success: !cancelled, durations, totalMs, cancelled };
  }
}
