// The input browser's mock-file flows for the main instance: save the current vMix state, load
// a saved file, return to live. The backend does the work; these say what was done.
import type { Bridge } from '../../bridge';
import type { ToastApi } from '../../ui/Toast';
import { errorText } from '../../ui/services';
import type { VmixApiService } from '../../vmix/VmixApiService';
import { baseName } from './browserRules';

/** Between two items of a list measured before a save, so vMix keeps up with the switches. */
const SCAN_STEP_MS = 220;

/** Lists to measure before a save, and where their lengths go. */
export interface ScanBeforeSave {
  service: Pick<VmixApiService, 'measureVideoListDurations'>;
  lists: ReadonlyArray<{ key: string; title: string; indices: number[] }>;
  /** The button's progress text while a list is measured. */
  progress: (text: string) => void;
  /** Measured lengths into the plan header. */
  save: (inputKey: string, durations: Record<number, number>) => void;
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

export interface MockFlowDeps {
  bridge: Pick<Bridge, 'call'>;
  notify: ToastApi['show'];
  t: Translate;
  /** Asks the operator; false ends the flow. */
  confirm: (text: string) => boolean;
  /** Raises the window event "mock-mode-changed" with its detail. */
  announce: (detail: Record<string, unknown>) => void;
  /** `refreshVmixThumbnails()`, run 500 ms after a load. */
  refreshThumbnails: () => void;
  /** A session-log line. */
  log: (line: string) => void;
  wait?: (ms: number) => Promise<void>;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Saves the main vMix's state as a mock file. Pictures are asked for exactly when the thumbnail
 * server is enabled; without them, or while the setup hint shows, the operator confirms first.
 * Resolves with the file's path, or null when it was not saved.
 */
export async function saveMock(
  deps: MockFlowDeps,
  options: {
    withImages: boolean;
    hintShown: boolean;
    durations: Record<string, Record<string, number>>;
    /** Lists whose item lengths are measured first (with the main instance's page client). */
    scan?: ScanBeforeSave;
  },
): Promise<string | null> {
  const { bridge, notify, t, log } = deps;
  if (
    (!options.withImages || options.hintShown) &&
    !deps.confirm(t('thumbnailServer.mockNoThumbs'))
  )
    return null;
  const durations = structuredClone(options.durations);
  const scan = options.scan;
  for (const list of scan?.lists ?? []) {
    if (!scan) break;
    log(`[MOCK] Auto-Scan: ${list.title} — ${list.indices.length} fehlende Item-Dauern`);
    try {
      const report = await scan.service.measureVideoListDurations({
        inputKey: list.key,
        indices: list.indices,
        stepDelayMs: SCAN_STEP_MS,
        onProgress: (cur, tot) =>
          scan.progress(t('inputBrowser.scanning', { title: list.title, cur, tot })),
      });
      const measured = Object.entries(report.durations).filter(([, ms]) => ms > 0);
      if (!report.success && measured.length === 0) throw new Error(report.error || '');
      log(`[MOCK] ✓ ${measured.length} Dauern gemessen für ${list.title}`);
      if (measured.length > 0) {
        scan.save(list.key, Object.fromEntries(measured.map(([i, ms]) => [Number(i), ms])));
        durations[list.key] = { ...durations[list.key], ...Object.fromEntries(measured) };
      }
    } catch (error) {
      log(`[MOCK] ⚠ Scan für ${list.title} fehlgeschlagen: ${errorText(error) || 'unbekannt'}`);
    }
  }
  const inputs = Object.keys(durations).length;
  const items = Object.values(durations).reduce(
    (sum, byIndex) => sum + Object.keys(byIndex).length,
    0,
  );
  log(
    `[MOCK] Speichere main Mock ${options.withImages ? 'mit' : 'ohne'} Thumbnails. ` +
      `Video-List-Dauern: ${inputs} Inputs, ${items} Items gecached.`,
  );
  try {
    const path = await bridge.call(
      'SaveVmixStateAsMockEnhanced',
      'main',
      options.withImages,
      durations,
    );
    notify(
      t(options.withImages ? 'inputBrowser.savedWithImages' : 'inputBrowser.saved'),
      'success',
      3000,
    );
    log(`[MOCK] Gespeichert: ${path}`);
    return path;
  } catch (error) {
    notify(`❌ ${t('mock.saveError', { error: errorText(error) })}`, 'error', 5000);
    return null;
  }
}

/** Picks a mock file and serves the main instance from it. Resolves whether it was loaded. */
export async function loadMock(deps: MockFlowDeps): Promise<boolean> {
  const { bridge, notify, t, log } = deps;
  log('[MOCK] Öffne Mock-Datei Dialog für main...');
  try {
    const path = await bridge.call('SelectMockFile');
    if (!path) return false;
    await bridge.call('SetMockMode', 'main', true, path);
    notify(`✅ ${t('mock.loadedFile', { fileName: baseName(path) })}`, 'success', 3000);
    log(`[MOCK] Geladen: ${path}`);
    deps.announce({ vmixType: 'main', filePath: path });
    await (deps.wait ?? pause)(500);
    deps.refreshThumbnails();
    return true;
  } catch (error) {
    notify(`❌ ${t('mock.loadError', { error: errorText(error) })}`, 'error', 5000);
    return false;
  }
}

/** Serves the main instance from vMix again. */
export async function goLive(deps: MockFlowDeps): Promise<boolean> {
  const { bridge, notify, t, log } = deps;
  log('[MOCK] Wechsle zu Live-Modus für main...');
  try {
    await bridge.call('SetMockMode', 'main', false, '');
  } catch (error) {
    notify(errorText(error), 'error', 5000);
    return false;
  }
  notify(t('mock.activateLive'), 'info', 3000);
  deps.announce({ vmixType: 'main', live: true });
  return true;
}
