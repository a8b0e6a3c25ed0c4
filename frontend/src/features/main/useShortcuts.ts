import { useEffect } from 'react';
import { useLatest } from '../../ui/useLatest';
import type { Config } from '../../model/config';
import type { Plan } from '../../model/plan';
import type { Services } from '../../ui/services';
import { errorText } from '../../ui/services';
import { sendVmixFunction } from '../../vmix/send';
import type { VmixApiService } from '../../vmix/VmixApiService';
import { isInDialog, isTypingTarget, shortcutFor } from './shortcuts';

const SHORTCUT_TOAST_MS = 1500;

export interface ShortcutDeps {
  services: Services;
  config: Config | null;
  connected: boolean;
  mainService: VmixApiService | undefined;
  plan: Plan | null;
  refresh: (force?: boolean) => Promise<void>;
  files: {
    open(): Promise<void>;
    append(): Promise<void>;
    save(): Promise<void>;
    saveAs(): Promise<void>;
    close(): Promise<void>;
  };
}

const send = (deps: ShortcutDeps, fn: string, params: Record<string, string>) =>
  sendVmixFunction({ service: deps.mainService, bridge: deps.services.bridge }, fn, params);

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
 * Nothing fires while the operator types into a field. vMix keys need the
 * main instance connected and the shortcuts switched on; file keys always work.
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

      if (d.config?.keyboard_shortcuts_enabled === false || !d.connected) return;
      if (isInDialog(e.target) || isInDialog(document.activeElement)) return;
      e.preventDefault();
      e.stopPropagation();
      switch (action.kind) {
        case 'send': {
          void log(action.log);
          notify(action.toast, 'info', SHORTCUT_TOAST_MS);
          send(d, action.fn, action.input !== undefined ? { Input: action.input } : {}).catch(
            (error: unknown) => notify(`Command failed: ${errorText(error)}`, 'error'),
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
          if (key)
            send(d, `OverlayInput${action.channel}`, { Input: key }).catch((error: unknown) =>
              notify(`Command failed: ${errorText(error)}`, 'error'),
            );
          break;
        }
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [ref]);
}
