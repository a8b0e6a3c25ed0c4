import { RETIRED_FUNCTIONS } from '../catalog/functions';
import type { ToastPlacement } from '../ui/Toast';
import type { Values } from '../i18n/translate';
import type { Config } from '../model/config';
import type { LetVizCommand } from '../model/plan';
import type { VmixInput } from '../model/vmix';
import { errorText, type Services } from '../ui/services';
import type { VmixApiService, VmixParams } from '../vmix/VmixApiService';
import type { AnswerWatch } from '../vmix/answerWatch';
import { sendTimeoutMs, sendVmixFunction, vmixAnswer } from '../vmix/send';
import type { TallyStore } from '../vmix/tallyStore';
import { audioPlan } from './audioPlan';
import type { ExecCommand, Executor, ExecResult, FireOptions, QuickAction } from './executor';
import { inputDataKey } from './inputData';
import { quickActionToast } from './quickActions';

/** What the executor reads at the moment it runs: always the newest state, never a snapshot. */
export interface ExecutorDeps {
  bridge: Pick<Services['bridge'], 'call'>;
  notify: Services['notify'];
  /** The UI language's texts. */
  t: (key: string, values?: Values) => string;
  mainService: () => Pick<VmixApiService, 'executeCommand' | 'lastInputs'> | undefined;
  mainMock: () => boolean;
  /** The effective configuration (settings with the plan's overrides). */
  config: () => Config | null;
  mainInputs: () => readonly VmixInput[];
  adsInputs: () => readonly VmixInput[];
  tally: TallyStore;
  /** A vMix data refresh; unless forced it is skipped within 10 s of the last one. */
  refresh: (force?: boolean) => Promise<void>;
  /** Times every send to the main vMix (the header names a vMix that answers late). */
  answers?: Pick<AnswerWatch, 'time'>;
  /** The blocking alert of a line break; `window.alert` unless a test passes its own. */
  alert?: (text: string) => void;
}

/** vMix takes the item change before the transition only after this gap. */
const SELECT_INDEX_GAP_MS = 80;
const MOCK_TOAST_MS = 1800;
const ROW_PLACEMENT: ToastPlacement = 'bottom-right';
const HTTP_BODY_METHODS = new Set(['POST', 'PUT', 'PATCH']);

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const paramText = (params: ExecCommand['params'], name: string): string => {
  const value = params?.[name];
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
};

/** Text params for the backend (`SendLetVizCommand` takes text to text). */
function textParams(params: Record<string, unknown> | undefined): Record<string, string> {
  const copy: Record<string, string> = {};
  for (const [key, value] of Object.entries(params ?? {})) {
    if (value === undefined || value === null) continue;
    copy[key] =
      typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean'
        ? String(value)
        : JSON.stringify(value);
  }
  return copy;
}

/** An item of a row that goes to the LED wall rather than to vMix. */
export function isLedWallItem(item: ExecCommand | LetVizCommand): item is LetVizCommand {
  if ('vmixCommand' in item && item.vmixCommand) return false;
  const apiCall = typeof item.apiCall === 'string' ? item.apiCall : '';
  const command = 'command' in item && typeof item.command === 'string' ? item.command : '';
  return apiCall.startsWith('/api/') || command.includes('/');
}

/**
 * The one executor of every stored command, however it is fired: rows, the cue editor,
 * shortcuts, tablets and auto-playback. Each run reads the newest state through `deps` and
 * awaits only its own sends, so a command fired by hand never waits behind auto-playback.
 */
export function createExecutor(deps: ExecutorDeps): Executor {
  const { bridge, notify, t } = deps;
  const log = (line: string) => {
    bridge.call('LogMessage', line).catch(() => undefined);
  };
  /** Every send to the main vMix: one road, timed, its line in the command log. */
  const send = (fn: string, params: Record<string, unknown> = {}) =>
    sendVmixFunction({ service: deps.mainService(), bridge, answers: deps.answers }, fn, params);
  const rawSend = async (fn: string, params: VmixParams = {}) => {
    await send(fn, params);
  };

  /** One function; true when it went through the page's client. */
  const sendForm = async (fn: string, params: Record<string, string>) =>
    (await send(fn, params)).road === 'service';
  /** The toast of a send that vMix did not answer in time: it may have carried it out. */
  const noAnswer = (name: string, timeoutMs: number, placement: ToastPlacement) =>
    notify(
      t('messages.vmixNoAnswer', { name, seconds: Math.round(timeoutMs / 1000) }),
      'warning',
      undefined,
      placement,
    );
  const formResult = (viaService: boolean): ExecResult => {
    if (viaService) void deps.refresh(false);
    return { success: true, method: viaService ? 'service' : 'backend' };
  };

  const coreDispatch = async (command: ExecCommand, placement: ToastPlacement) => {
    const fn = command.vmixCommand ?? '';
    const input = command.vmixInput ?? '';
    const params = command.params;
    if (deps.mainMock() && fn !== 'HTTPRequest') {
      notify(
        t('messages.mockNotSent', { name: command.name || fn }),
        'info',
        MOCK_TOAST_MS,
        placement,
      );
      return { success: true, method: 'mock' } satisfies ExecResult;
    }
    switch (fn) {
      case 'SelectVideoList': {
        if (!input) throw new Error('SelectVideoList ohne Input');
        const transition = paramText(params, 'Transition') || 'Cut';
        return formResult(await sendForm(transition, { Input: input }));
      }
      case 'NextItemVideoList':
      case 'PreviousItemVideoList': {
        const step = fn === 'NextItemVideoList' ? 'NextItem' : 'PreviousItem';
        if (!input) throw new Error(`${step} ohne Input`);
        return formResult(await sendForm(step, { Input: input }));
      }
      case 'HTTPRequest': {
        const url = paramText(params, 'Url') || command.apiCall || '';
        if (!url) throw new Error('HTTPRequest ohne URL');
        const method = (paramText(params, 'Method') || 'GET').toUpperCase();
        const body = HTTP_BODY_METHODS.has(method) ? paramText(params, 'Body') : '';
        const status = await bridge.call(
          'SendHTTPRequest',
          method,
          url,
          body,
          paramText(params, 'ContentType'),
        );
        return { success: true, method: 'http', status } satisfies ExecResult;
      }
    }
    const transition = paramText(params, 'Transition');
    if (fn === 'SelectIndex' && transition) {
      const value = paramText(params, 'Value') || '1';
      const first = await sendForm('SelectIndex', { Input: input, Value: value });
      await delay(SELECT_INDEX_GAP_MS);
      const second = await sendForm(transition, { Input: input });
      return formResult(first || second);
    }
    const sent = await send(fn, { ...params, ...(input ? { Input: input } : {}) });
    if (sent.road === 'backend') return { success: true, method: 'backend' } satisfies ExecResult;
    void deps.refresh(false);
    return { success: true, method: 'service', result: sent.result } satisfies ExecResult;
  };

  /** The core dispatch with its error toast: every failure is shown and fails the run. */
  const dispatch = async (command: ExecCommand, placement: ToastPlacement) => {
    try {
      return await coreDispatch(command, placement);
    } catch (error) {
      const text = errorText(error);
      const late = sendTimeoutMs(error);
      // vMix's own words when it refused ("Input not found: 99"), else the failure's text.
      const shown = vmixAnswer(error) ?? text;
      if (late !== null) noAnswer(command.name || command.vmixCommand || '', late, placement);
      else notify(`vMix ${t('messages.commandFailed')}: ${shown}`, 'error', undefined, placement);
      throw error instanceof Error ? error : new Error(text);
    }
  };

  // A retired function is logged the first time one is fired in this run, not at every press.
  const retiredLogged = new Set<string>();
  /** The command as vMix can take it: a retired function becomes the one sent in its place. */
  const current = (command: ExecCommand): ExecCommand => {
    const fn = command.vmixCommand ?? '';
    const replacement = RETIRED_FUNCTIONS.get(fn);
    if (!replacement) return command;
    if (!retiredLogged.has(fn)) {
      retiredLogged.add(fn);
      log(
        `"${command.name || fn}": vMix has no ${fn} for an input; this and every other ` +
          `${fn} stored in a plan send ${replacement} (said once per run)`,
      );
    }
    return {
      ...command,
      vmixCommand: replacement,
      apiCall: command.apiCall?.replace(/^Function=[^&]*/, `Function=${replacement}`),
    };
  };

  const warn = (what: string, error: unknown) => {
    console.warn(what, error);
    log(`${what} ${errorText(error)}`);
  };

  const execute = async (stored: ExecCommand, options: FireOptions = {}): Promise<ExecResult> => {
    const placement = options.placement ?? 'left';
    const command = current(stored);
    // Captions and line breaks only lay out a row's buttons; vMix knows no such function.
    if (command.vmixCommand === 'LineBreak' || command.vmixCommand === 'TextLabel')
      return { success: true, method: 'layout' };
    if (deps.mainMock()) return dispatch(command, placement);
    const service = deps.mainService();
    const plan = audioPlan(command, {
      config: deps.config(),
      inputs: service && service.lastInputs.length > 0 ? service.lastInputs : deps.mainInputs(),
      program: deps.tally.programSet(),
    });
    if (!plan) return dispatch(command, placement);

    const { key, fade, bus } = plan;
    let preZero = plan.preZero;
    if (preZero) {
      try {
        await rawSend('SetVolume', { Input: key, Value: '0' });
      } catch (error) {
        warn('Audio pre-fade error:', error);
        preZero = false;
      }
    }
    let result: ExecResult;
    try {
      result = await dispatch(command, placement);
    } catch (error) {
      // The input was pulled to silence for a fade that will not come: give its level back.
      if (preZero && fade)
        await rawSend('SetVolume', { Input: key, Value: String(fade.volume) }).catch(
          () => undefined,
        );
      throw error;
    }
    if (fade) {
      try {
        if (fade.durationMs > 0)
          await rawSend('SetVolumeFade', {
            Input: key,
            Value: `${fade.volume},${fade.durationMs}`,
          });
        else await rawSend('SetVolume', { Input: key, Value: String(fade.volume) });
      } catch (error) {
        warn('Audio fade error:', error);
      }
    }
    if (bus) {
      try {
        await rawSend('AudioBusOn', { Input: key, Value: bus });
      } catch (error) {
        warn('Audio bus error:', error);
      }
    }
    return result;
  };

  const ledWallSend = async (command: LetVizCommand) => {
    await bridge.call('SendLetVizCommand', command.apiCall, textParams(command.params));
  };

  return {
    execute,
    rawSend,
    ledWallSend,

    fire: async (item, options = {}) => {
      const placement = options.placement ?? ROW_PLACEMENT;
      const isLineBreak =
        ('vmixCommand' in item && item.vmixCommand === 'LineBreak') ||
        ('isLineBreak' in item && item.isLineBreak === true);
      if (isLineBreak) {
        (deps.alert ?? window.alert.bind(window))(t('messages.lineBreakNotExecutable'));
        return;
      }
      if (isLedWallItem(item)) {
        try {
          await ledWallSend(item);
          notify(
            t('messages.ledWallExecuted', { name: item.name }),
            'success',
            undefined,
            placement,
          );
        } catch (error) {
          console.warn('LED wall command failed:', error);
          log(`LetViz command failed: ${item.name}: ${errorText(error)}`);
          notify(t('messages.ledWallFailed', { name: item.name }), 'error', undefined, placement);
        }
        return;
      }
      const command = item;
      const name = command.name || command.vmixCommand || '';
      try {
        const result = await execute(command, { placement });
        if (result.method !== 'mock' && result.method !== 'layout' && !deps.mainMock())
          notify(t('messages.commandExecuted', { name }), 'success', undefined, placement);
      } catch (error) {
        console.warn('Command failed:', error);
        // A late answer has had its own toast: it is not known to have failed.
        if (sendTimeoutMs(error) === null)
          notify(t('messages.buttonFailed', { name }), 'error', undefined, placement);
      }
    },

    quickAction: async (fn: QuickAction, command, options = {}) => {
      const placement = options.placement ?? ROW_PLACEMENT;
      const input = command.inputKey || inputDataKey(command.vmixInputData) || command.vmixInput;
      if (!input) {
        notify(t('messages.noInputForAction'), 'warning', undefined, placement);
        return;
      }
      try {
        await send(fn, { Input: input });
        notify(
          quickActionToast(fn, command, input, [...deps.mainInputs(), ...deps.adsInputs()], t),
          'success',
          1500,
          placement,
        );
      } catch (error) {
        console.warn(`Quick action ${fn} failed:`, error);
        log(`Quick action ${fn} on ${input} failed: ${errorText(error)}`);
        const late = sendTimeoutMs(error);
        if (late !== null) noAnswer(fn, late, placement);
        else notify(`${fn} fehlgeschlagen`, 'error', undefined, placement);
      }
    },
  };
}
