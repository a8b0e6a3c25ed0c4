// Measuring the play length of a list input's items for a SelectIndex / SelectVideoList
// command: from the mock file's items offline, else through the main vMix client, which asks
// the thumbnail server first and switches the list's items in vMix for the rest.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ToastPlacement } from '../../ui/Toast';
import type { VmixCommand } from '../../model/plan';
import type { Services } from '../../ui/services';
import { errorText } from '../../ui/services';
import { useLatest } from '../../ui/useLatest';
import type { CommandMenuEnv } from './commandMenuEnv';
import { commandInputKey, listItemsOf, scanIndices, type ScanKind } from '../../plan/commandEdits';
import { findInput, minutesSeconds } from '../../plan/cueLength';

// vMix needs about 200 ms after SelectIndex before the state document shows the new item's
// duration; 220 leaves a margin.
export const SCAN_STEP_DELAY_MS = 220;

/** Toasts of the row buttons and their menu. */
export const ROW_TOASTS: ToastPlacement = 'bottom-right';

export interface ScanProgress {
  done: number;
  total: number;
  cancelling: boolean;
}

export interface ListScanDeps {
  env: CommandMenuEnv;
  notify: Services['notify'];
  t: (key: string, values?: Record<string, unknown>) => string;
  /** The measured total for the command, to be stored as its `savedDurationMs`. */
  onMeasured: (commandId: string, totalMs: number) => void;
}

export interface ListScan {
  /** Shown while a live scan runs (the modal progress), else null. */
  progress: ScanProgress | null;
  /** Runs one measurement to its end, toasts included. */
  run: (kind: ScanKind, command: VmixCommand) => Promise<void>;
  /** Stops a running scan after the item being measured. */
  cancel: () => void;
}

export function useListScan(deps: ListScanDeps): ListScan {
  const [progress, setProgress] = useState<ScanProgress | null>(null);
  const abort = useRef(false);
  const depsRef = useLatest(deps);

  // A menu closed mid-scan (the plan was closed) stops the scan rather than leave vMix switching.
  useEffect(
    () => () => {
      abort.current = true;
    },
    [],
  );

  const cancel = useCallback(() => {
    abort.current = true;
    setProgress((p) => (p ? { ...p, cancelling: true } : p));
  }, []);

  const run = useCallback(
    async (kind: ScanKind, command: VmixCommand) => {
      const { env, notify, t, onMeasured } = depsRef.current;
      const say = (text: string, level: string, ms?: number) => notify(text, level, ms, ROW_TOASTS);
      const inputs = [...env.mainInputs, ...env.adsInputs];
      const items = listItemsOf(command, inputs);
      if (items.length === 0) {
        say(t('transport.scan.noItems'), 'warning');
        return;
      }
      const indices = scanIndices(kind, command, items.length);
      const itemsWord = (count: number) =>
        t(count === 1 ? 'transport.scan.item' : 'transport.scan.items');

      if (env.mainMock) {
        const durations = indices.map(
          (index) => items.find((i) => i.index === index)?.duration ?? 0,
        );
        if (durations.some((ms) => !(ms > 0))) {
          say(t('transport.scan.mockMissing'), 'warning', 5000);
          return;
        }
        const totalMs = durations.reduce((sum, ms) => sum + ms, 0);
        onMeasured(command.id, totalMs);
        say(
          t('transport.scan.measuredMock', {
            text: minutesSeconds(totalMs / 1000),
            count: indices.length,
            items: itemsWord(indices.length),
          }),
          'success',
        );
        return;
      }

      const service = env.mainService;
      if (!service) {
        say('vMix-Verbindung fehlt', 'error');
        return;
      }
      const inputKey =
        findInput(inputs, command.inputKey || command.vmixInput)?.key || commandInputKey(command);
      abort.current = false;
      setProgress({ done: 0, total: indices.length, cancelling: false });
      try {
        const report = await service.measureVideoListDurations({
          inputKey,
          indices,
          stepDelayMs: SCAN_STEP_DELAY_MS,
          // While the timeline plays, switching the list's items would change what is on air.
          serverOnly: env.playing,
          shouldAbort: () => abort.current,
          onProgress: (done, total) =>
            setProgress((p) => ({ done, total, cancelling: p?.cancelling ?? false })),
        });
        if (report.needsVmix) say(t('transport.scan.blocked'), 'warning');
        else if (report.cancelled) say(t('transport.scan.cancelled'), 'info');
        else if (!report.success) say(`Scan-Fehler: ${report.error || 'unbekannt'}`, 'error');
        else {
          const count = Object.keys(report.durations).length;
          depsRef.current.env.onSaveListDurations(inputKey, report.durations);
          onMeasured(command.id, report.totalMs);
          say(
            t('transport.scan.measured', {
              text: minutesSeconds(report.totalMs / 1000),
              count,
              items: itemsWord(count),
            }),
            'success',
          );
        }
      } catch (error) {
        say(`Scan-Fehler: ${errorText(error) || 'unbekannt'}`, 'error');
      } finally {
        setProgress(null);
      }
    },
    [depsRef],
  );

  return { progress, run, cancel };
}
