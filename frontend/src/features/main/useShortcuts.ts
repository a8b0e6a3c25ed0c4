import { useEffect } from 'react';
import { useLatest } from '../../ui/useLatest';
import type { ExecCommand, Executor } from '../../exec/executor';
import type { Config } from '../../model/config';
import type { Plan } from '../../model/plan';
import type { Services } from '../../ui/services';
import { errorText } from '../../ui/services';
import { isInDialog, isTypingTarget } from '../../ui/keyTargets';
import { shortcutFor } from './shortcuts';

const SHORTCUT_TOAST_MS = 1500;

export interface ShortcutDeps {
  services: Services;
  config: Config | null;
  connected: boolean;
  plan: Plan | null;
  refresh: (force?: boolean) => Promise<void>;
  /**
   * The one executor. A key's own function goes out through its `rawSend`, the one send of the
   * page (its road, its encoding, timed and logged with every other send); an overlay key
   * toggles through `execute`, as a cue's overlay command would.
   */
  executor: Pick<Executor, 'execute' | 'rawSend'>;
  files: {
    open(): Promise<void>;
    append(): Promise<void>;
    save(): Promise<void>;
    saveAs(): Promise<void>;
    close(): Promise<void>;
  };
  /** Turns the show lock on or off. */
  toggleLock?: () => void;
}

/**
 * A key's own function (no audio handling, no mock check), on the road the one send chooses.
 * Rejects when the send failed.
 */
const send = (deps: ShortcutDeps, fn: string, params: Record<string, string>) =>
  deps.executor.rawSend(fn, params);

/** One command through the executor; its failure toast is the executor's own. */
async function runCommand(executor: Pick<Executor, 'execute'>, command: ExecCommand) {
  try {
    await executor.execute(command);
    return true;
  } catch (error) {
    console.warn(`Shortcut ${command.vmixCommand ?? ''} failed:`, error);
    return false;
  }
}

/** Puts input n on preview. */
export async function previewByNumber(deps: ShortcutDeps, n: number): Promise<void> {
  const { bridge, notify } = deps.services;
  const log = (line: string) => bridge.call('LogMessage', line).catch(() => undefined);
  void log(`Input preview initiated: Input ${n}`);
  try {
    await send(deps, 'PreviewInput', { Input: String(n) });
    notify(`👁️ Input ${n} → Preview`, 'success', 2000);
    void deps.refresh(false);
  } catch (error) {
    notify(`Command failed: ${errorText(error)}`, 'error');
  }
}

/** Takes preview to program. */
export async function manualCut(deps: ShortcutDeps): Promise<void> {
  const { bridge, notify } = deps.services;
  const log = (line: string) => bridge.call('LogMessage', line).catch(() => undefined);
  void log('Manual Cut initiated');
  try {
    await send(deps, 'Cut', {});
    void log('Manual Cut executed successfully');
    notify('✂️ Cut executed', 'success', SHORTCUT_TOAST_MS);
    void deps.refresh(false);
  } catch (error) {
    notify(`Command failed: ${errorText(error)}`, 'error');
  }
}

/**
 * The main view's keyboard shortcuts: one capturing listener on the document.
 * Nothing fires while the operator types into a field or a drop-down. vMix keys need the
 * main instance connected and the shortcuts switched on, and fire once per press however long
 * the key is held; file keys always work.
 */
export function useShortcuts(deps: ShortcutDeps): void {
  const ref = useLatest(deps);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingTarget(e.target) || isTypingTarget(document.activeElement)) return;
      const action = shortcutFor(e);
      if (!action) return;
      const d = ref.current;
      const { bridge, notify } = d.services;
      const log = (line: string) => bridge.call('LogMessage', line).catch(() => undefined);

      if (action.group === 'B') {
        if (action.kind === 'close' && !d.plan) return;
        e.preventDefault();
        e.stopPropagation();
        void log(action.log);
        void d.files[action.kind]();
        return;
      }

      if (d.config?.keyboard_shortcuts_enabled === false) return;
      if (isInDialog(e.target) || isInDialog(document.activeElement)) return;
      // The lock is the page's own: it works without vMix, once per press, with a plan open.
      if (action.group === 'C') {
        if (!d.plan || !d.toggleLock) return;
        e.preventDefault();
        e.stopPropagation();
        if (e.repeat) return;
        void log(action.log);
        d.toggleLock();
        return;
      }
      if (!d.connected) return;
      e.preventDefault();
      e.stopPropagation();
      // A held key sends once: the repeats the keyboard makes are still ours, but go nowhere.
      if (e.repeat) return;
      switch (action.kind) {
        case 'send': {
          void log(action.log);
          notify(action.toast, 'info', SHORTCUT_TOAST_MS);
          send(d, action.fn, action.input ? { Input: action.input } : {}).catch((error: unknown) =>
            notify(`Command failed: ${errorText(error)}`, 'error'),
          );
          break;
        }
        case 'preview':
          void log(action.log);
          void previewByNumber(d, action.input);
          break;
        case 'cut':
          void log(action.log);
          void manualCut(d);
          break;
        case 'overlay': {
          const overlay = d.plan?.header.showOverlays?.find((o) => o.channel === action.channel);
          const key = overlay?.inputKey;
          void log(
            `Keyboard shortcut: Toggle Overlay ${action.channel}${key ? ` (input: ${key})` : ''}`,
          );
          notify(`OVL ${action.channel} toggled`, 'info', SHORTCUT_TOAST_MS);
          if (!key) break;
          // Toggled through the executor, as a cue's overlay command would be.
          const toggle = { vmixCommand: `OverlayInput${action.channel}`, vmixInput: key };
          void runCommand(d.executor, toggle);
          break;
        }
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [ref]);
}
