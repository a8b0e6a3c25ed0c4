// A recording stand-in for the two roads to vMix (the page's client and the backend), so that
// the executor's tests read what went out, in order, with the (fake) time it went out.
import { vi } from 'vitest';
import type { ToastApi } from '../../ui/Toast';
import { makeI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { VmixInput } from '../../model/vmix';
import { fallbackConfig } from '../../plan/effectiveConfig';
import { TallyStore } from '../../vmix/tallyStore';
import type { VmixCommandResult, VmixParams } from '../../vmix/VmixApiService';
import { createExecutor } from '../createExecutor';

export type Road = 'service' | 'backend' | 'http' | 'letviz';

export interface Sent {
  road: Road;
  fn: string;
  params: unknown;
  at: number;
}

export interface RigOptions {
  /** Whether the main instance has its page client (default true). */
  service?: boolean;
  mock?: boolean;
  config?: Partial<Config>;
  /** Input numbers on program / preview, as the activity feed reports them. */
  program?: string[];
  preview?: string[];
  /** The view's main inputs. */
  inputs?: VmixInput[];
  /** The client's last read; empty falls back to the view's inputs. */
  lastInputs?: VmixInput[];
  /** Function → error text: the client answers `success` false, the backend rejects. */
  failing?: Record<string, string>;
  /**
   * Function → vMix's own answer to it with status 500: the client reports status and answer,
   * the backend rejects with its "vMix command failed with status 500: <answer>".
   */
  refusing?: Record<string, string>;
}

export function input(number: number, key: string, extra: Partial<VmixInput> = {}): VmixInput {
  return {
    key,
    number,
    type: 'Video',
    title: `Title ${number}`,
    state: 'Paused',
    duration: 0,
    position: 0,
    volume: 100,
    muted: false,
    ...extra,
  };
}

export function rig(options: RigOptions = {}) {
  const sent: Sent[] = [];
  const logs: string[] = [];
  /** The page road's command lines ("VMIX_MAIN_OK Command: Cut | …"), in the order written. */
  const commandLines: string[] = [];
  const failing = options.failing ?? {};
  const refusing = options.refusing ?? {};
  const record = (road: Road, fn: string, params: unknown) =>
    sent.push({ road, fn, params, at: Date.now() });

  const executeCommand = vi.fn(
    (fn: string, params: VmixParams = {}): Promise<VmixCommandResult> => {
      record('service', fn, { ...params });
      const error = failing[fn];
      const answer = refusing[fn];
      if (answer !== undefined)
        return Promise.resolve({
          success: false,
          error: `HTTP 500: ${answer}`,
          command: fn,
          params,
          status: 500,
          answer,
        });
      return Promise.resolve(
        error === undefined
          ? { success: true, result: 'Function completed successfully.', command: fn, params }
          : { success: false, error, command: fn, params },
      );
    },
  );
  const service = { executeCommand, lastInputs: options.lastInputs ?? [] };

  const call = vi.fn((name: string, ...args: unknown[]): Promise<unknown> => {
    switch (name) {
      case 'LogMessage':
        logs.push(String(args[0]));
        return Promise.resolve(null);
      case 'LogEvent':
        commandLines.push(`${String(args[0])} ${String(args[1])}`);
        return Promise.resolve(null);
      case 'SendVmixCommand': {
        const [, fn, params] = args as [string, string, Record<string, string>];
        record('backend', fn, { ...params });
        const answer = refusing[fn];
        if (answer !== undefined)
          return Promise.reject(new Error(`vMix command failed with status 500: ${answer}`));
        const error = failing[fn];
        return error === undefined ? Promise.resolve(null) : Promise.reject(new Error(error));
      }
      case 'SendHTTPRequest': {
        const [method, url, body, contentType] = args as string[];
        record('http', method ?? '', { url, body, contentType });
        const error = failing.HTTPRequest;
        return error === undefined ? Promise.resolve(200) : Promise.reject(new Error(error));
      }
      case 'SendLetVizCommand': {
        const [command, params] = args as [string, Record<string, string>];
        record('letviz', command, params);
        const error = failing.LetViz;
        return error === undefined ? Promise.resolve(null) : Promise.reject(new Error(error));
      }
    }
    return Promise.reject(new Error(`unexpected call ${name}`));
  });

  const tally = new TallyStore();
  const acts: Record<string, string> = {};
  for (const n of options.program ?? []) acts[`Input:${n}`] = '1';
  for (const n of options.preview ?? []) acts[`InputPreview:${n}`] = '1';
  tally.update(acts, true);

  const state = {
    mock: options.mock ?? false,
    service: options.service ?? true,
    config: { ...fallbackConfig('EN'), ...options.config },
    inputs: options.inputs ?? [],
  };
  const notify = vi.fn<ToastApi['show']>();
  const alert = vi.fn<(text: string) => void>();
  const refresh = vi.fn((_force?: boolean) => Promise.resolve());
  /** How many sends went through the answer watch. */
  const timed = { count: 0 };
  const answers = {
    time: <T>(send: () => Promise<T>) => {
      timed.count += 1;
      return send();
    },
  };
  const executor = createExecutor({
    bridge: { call: call as never },
    notify,
    t: makeI18n('EN').t,
    mainService: () => (state.service ? service : undefined),
    mainMock: () => state.mock,
    config: () => state.config,
    mainInputs: () => state.inputs,
    adsInputs: () => [],
    tally,
    refresh,
    alert,
    answers,
  });
  /** What went out, without the time: [road, fn, params]. */
  const trail = () => sent.map((s) => [s.road, s.fn, s.params]);
  return {
    executor,
    sent,
    trail,
    logs,
    commandLines,
    notify,
    alert,
    refresh,
    call,
    executeCommand,
    state,
    tally,
    timed,
  };
}
