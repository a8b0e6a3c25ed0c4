import type { WebCtrlFire } from '../model/remote';
import type { ActionRegistry } from '../remote/actionRegistry';
import { errorText } from '../ui/services';
import type { Executor } from './executor';
import { inputDataKey } from './inputData';

export interface WebCtrlFireDeps {
  actions: Pick<ActionRegistry, 'get'>;
  /** Stored commands run through `execute`; a button's own functions go out through `rawSend`. */
  executor: Pick<Executor, 'execute' | 'rawSend'>;
  refresh: (force?: boolean) => Promise<void>;
  /** A session log line (`LogMessage`). */
  log: (line: string) => void;
}

/** vMix updates its replay state only after the event has started to play. */
const REPLAY_REFRESH_DELAY_MS = 150;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A fader's value as a vMix volume: rounded and held to 0-100; no number means full. */
export function volumeLevel(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 100;
  return Math.min(100, Math.max(0, Math.round(value)));
}

async function run(press: WebCtrlFire, deps: WebCtrlFireDeps): Promise<void> {
  const action = deps.actions.get(press.buttonId);
  if (!action) return;
  const send = deps.executor.rawSend;
  switch (action.kind) {
    case 'command': {
      if (press.alt) {
        const input = inputDataKey(action.command.vmixInputData) || action.command.vmixInput;
        if (!input) return;
        await send(press.alt === 'restart' ? 'Restart' : 'PlayPause', { Input: input });
        return;
      }
      await deps.executor.execute(action.command);
      return;
    }
    case 'sequence': {
      for (const step of action.steps) {
        if (step.delayMs) await delay(step.delayMs);
        await send(step.fn, step.params ?? {});
      }
      if (action.steps.some((step) => step.fn.startsWith('Replay')))
        setTimeout(() => void deps.refresh(true), REPLAY_REFRESH_DELAY_MS);
      return;
    }
    case 'volume': {
      const level = String(volumeLevel(press.value));
      // Every member gets its level even when one of them fails; the failures are told after.
      const failures: string[] = [];
      for (const key of action.keys) {
        try {
          await send('SetVolume', { Input: key, Value: level });
        } catch (error) {
          failures.push(`${key}: ${errorText(error)}`);
        }
      }
      if (failures.length > 0) throw new Error(failures.join('; '));
      return;
    }
  }
}

/**
 * A press on a tablet ("webctrl-fire"): the registry says what the button does. The tablet
 * already has its answer, so a failure goes to the console and the session log, not to a toast.
 */
export async function handleWebctrlFire(press: WebCtrlFire, deps: WebCtrlFireDeps): Promise<void> {
  try {
    await run(press, deps);
  } catch (error) {
    console.warn('webctrl-fire failed:', error);
    deps.log(`webctrl-fire failed: ${press.buttonId}: ${errorText(error)}`);
  }
}
