// The input browser's mock-file flows for the main instance: save the current vMix state, load
// a saved file, return to live. The backend does the work; these say what was done.
import type { Bridge } from '../../bridge';
import type { ToastApi } from '../../ui/Toast';
import { errorText } from '../../ui/services';
import { baseName } from './browserRules';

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
  },
): Promise<string | null> {
  const { bridge, notify, t, log } = deps;
  if (
    (!options.withImages || options.hintShown) &&
    !deps.confirm(t('thumbnailServer.mockNoThumbs'))
  )
    return null;
  const inputs = Object.keys(options.durations).length;
  const items = Object.values(options.durations).reduce(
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
      structuredClone(options.durations),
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
