// Keeps the tablets' surface in step with the open plan: built from the plan at the moment it is
// sent, the registry replaced in the same step, so what a tablet shows and what its presses run
// always come from one build.
import type { Bridge } from '../bridge';
import type { Plan } from '../model/plan';
import type { WebCtrlStatus } from '../model/remote';
import type { ActionRegistry } from '../remote/actionRegistry';
import {
  buildSurface,
  CAM_NAMES_KEY,
  OPTIONS_KEY,
  overlayKeys,
  readCamNames,
  readSurfaceOptions,
  tabletTexts,
  type Surface,
  type SurfaceInput,
} from '../remote/surface';
import { safePicture } from '../thumbs/picture';
import { prefetchThumbnails } from '../thumbs/prefetch';
import { thumbnailCache, type ThumbnailCache } from '../thumbs/thumbnailCache';
import { rowColours } from '../ui/palette';

/** While the server runs, the surface is sent again this often, so edits reach the tablets. */
export const RESYNC_INTERVAL_MS = 30_000;

export interface WebCtrlSyncDeps {
  bridge: Pick<Bridge, 'call' | 'on'>;
  actions: ActionRegistry;
  /** The open plan and its file, read at the moment of each build. */
  plan: () => { plan: Plan | null; filePath?: string | null };
  /** The plan store's change feed. */
  subscribe: (listener: () => void) => () => void;
  /** The UI's current input lists and texts. */
  view: () => {
    mainInputs: readonly SurfaceInput[];
    adsInputs: readonly SurfaceInput[];
    td: (key: string, fallback: string) => string;
  };
  notify: (text: string, level: 'success') => void;
  storage?: () => Storage | undefined;
  cache?: ThumbnailCache;
}

export interface WebCtrlSync {
  /** One sync; `mayStart` lets it start the server when the plan asks for it. */
  autoSync(mayStart: boolean): Promise<void>;
  /** The timeline's 📡 button: a sync, then the notice that the tablets have it. */
  syncNow(): Promise<void>;
  /** Triggers: plan changes, "webctrl-status", the resync timer. Returns the stop. */
  start(): () => void;
}

const pageStorage = (): Storage | undefined => {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
};

/** What a tablet shows once the plan it showed is closed: no page of that plan. */
const emptySurface = (td: (key: string, fallback: string) => string): Surface => ({
  planName: 'Cuvelo',
  i18n: tabletTexts(td),
  pages: [],
});

export function createWebCtrlSync(deps: WebCtrlSyncDeps): WebCtrlSync {
  const storage = deps.storage ?? pageStorage;
  const cache = deps.cache ?? thumbnailCache;
  const read = (key: string) => {
    try {
      return storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };
  let running = false;
  // Syncs run one after the other: each builds from the plan as it is when its turn comes, so a
  // slow sync of the plan before can never land after the surface of the plan opened since.
  let queue: Promise<void> = Promise.resolve();

  const status = async (mayStart: boolean, plan: Plan): Promise<WebCtrlStatus | null> => {
    let current = await deps.bridge.call('GetWebControllerStatus');
    if (!current?.running && mayStart && plan.header?.webControllerEnabled === true)
      current = await deps.bridge.call('StartWebController');
    running = current?.running === true;
    return current;
  };

  const send = async (surface: Surface) => {
    await deps.bridge.call('SetWebControllerSurface', JSON.stringify(surface));
  };

  const syncOnce = async (mayStart: boolean): Promise<boolean> => {
    const open = deps.plan().plan;
    if (!open) {
      // The closed plan's buttons must not stay on the tablets, nor its presses run.
      if (deps.actions.size === 0 || !running) return false;
      deps.actions.replace(new Map());
      await send(emptySurface(deps.view().td));
      return true;
    }
    const current = await status(mayStart, open);
    if (!current?.running) return false;
    const options = readSurfaceOptions(read(OPTIONS_KEY));
    if (options.useThumbnails)
      await prefetchThumbnails(overlayKeys(open), {
        fetchSnapshot: (key) => deps.bridge.call('FetchSnapshotFromProxy', key),
        parallel: 4,
        cache,
      });
    const plan = deps.plan().plan;
    if (!plan) return false;
    const view = deps.view();
    const { surface, actions } = buildSurface({
      plan,
      mainInputs: view.mainInputs,
      adsInputs: view.adsInputs,
      options,
      text: view.td,
      camNames: readCamNames(read(CAM_NAMES_KEY)),
      cueColour: (name) => rowColours(name, true).background,
      picture: safePicture,
      cachedThumb: (key) => cache.get(key, Number.POSITIVE_INFINITY),
    });
    deps.actions.replace(actions);
    await send(surface);
    return true;
  };

  const enqueue = (mayStart: boolean): Promise<boolean> => {
    const run = queue.then(() => syncOnce(mayStart));
    queue = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };

  const autoSync = async (mayStart: boolean) => {
    try {
      await enqueue(mayStart);
    } catch (error) {
      console.warn('WebController auto-sync:', error);
    }
  };

  const syncNow = async () => {
    try {
      if (await enqueue(false))
        deps.notify(deps.view().td('webctrl.synced', 'Web Controller updated'), 'success');
    } catch (error) {
      console.warn('WebController auto-sync:', error);
    }
  };

  const start = () => {
    // Another plan: its name changes (a sync that may start the server), or only its file.
    const identity = () => {
      const { plan, filePath } = deps.plan();
      return plan ? { name: plan.name, file: filePath ?? '' } : null;
    };
    let shown = identity();
    const offStore = deps.subscribe(() => {
      const next = identity();
      if (next?.name === shown?.name && next?.file === shown?.file) return;
      const renamed = next === null || next.name !== shown?.name;
      shown = next;
      void autoSync(renamed && next !== null);
    });
    const offStatus = deps.bridge.on('webctrl-status', (value) => {
      running = value?.running === true;
      if (running) void autoSync(false);
    });
    const timer = setInterval(() => {
      if (running && deps.plan().plan) void autoSync(false);
    }, RESYNC_INTERVAL_MS);
    // The server may run already (started with the program): the first build goes out now.
    if (shown) void autoSync(false);
    return () => {
      clearInterval(timer);
      offStatus();
      offStore();
    };
  };

  return { autoSync, syncNow, start };
}
