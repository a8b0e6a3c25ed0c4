import type { Bridge, Unsubscribe } from '../bridge';
import type { Plan } from '../model/plan';
import { sharePlan } from './sharePlan';

export type LayoutMode = 'split' | 'focus' | 'ptz';

/** The page's working copy of the open plan and what belongs to it. Replaced whole on change. */
export interface PlanState {
  plan: Plan | null;
  /** The open plan's file; "" for a plan that was never saved. */
  filePath: string;
  /** Unsaved changes: the ● in the header and the title's mark. */
  modified: boolean;
  selectedCueId: string | null;
  /** Cues appended while the program runs (not saved with the plan). */
  appended: ReadonlySet<string>;
  /** The recent-files list, newest first. */
  recent: readonly string[];
  layout: LayoutMode;
}

export const LAYOUT_KEY = 'cuvelo_layout_mode';

function storedLayout(storage: Storage | undefined): LayoutMode {
  try {
    const value = storage?.getItem(LAYOUT_KEY);
    return value === 'focus' || value === 'ptz' || value === 'split' ? value : 'split';
  } catch {
    return 'split';
  }
}

const pageStorage = (): Storage | undefined => {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
};

/**
 * The open plan outside the views, for the views (through `usePlanState`) and for what runs
 * without one: auto-playback, the tablet surface, MIDI plan actions.
 *
 * It is the one place that tells the backend about edits (`MarkPlanAsModified` with the whole
 * plan), so that the backend's close and quit questions always save what is on screen.
 */
export class PlanStore {
  private state: PlanState;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly bridge: Pick<Bridge, 'call' | 'on'>,
    private readonly storage: Storage | undefined = pageStorage(),
  ) {
    this.state = {
      plan: null,
      filePath: '',
      modified: false,
      selectedCueId: null,
      appended: new Set(),
      recent: [],
      layout: storedLayout(storage),
    };
  }

  getState = (): PlanState => this.state;

  subscribe = (listener: () => void): Unsubscribe => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private set(patch: Partial<PlanState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /**
   * A plan opened from a file: selection and appended set start afresh, and the activity feed
   * sends its whole map again so that the new plan's cues show the tally at once.
   */
  opened(plan: Plan): void {
    this.set({ plan, selectedCueId: null, appended: new Set() });
    this.bridge.call('RefreshVmixActs').catch(() => undefined);
  }

  /**
   * The backend's answer replaces the working copy (an added or updated cue, a save under a new
   * name, …). Cues, commands and header parts that came back unchanged keep their objects, so
   * the views redraw only what the operation changed.
   */
  adopt(plan: Plan): void {
    this.set({ plan: sharePlan(this.state.plan, plan) });
  }

  /**
   * An edit made in the page: the working copy changes, the plan counts as modified, and the
   * backend keeps the same plan. The returned promise fails when the backend did not take it.
   */
  edit(plan: Plan): Promise<void> {
    this.set({ plan, modified: true });
    return this.bridge.call('MarkPlanAsModified', plan);
  }

  /** Edits part of the open plan (nothing while none is open); see `edit`. */
  change(patch: Partial<Plan>): Promise<void> {
    const plan = this.state.plan;
    return plan ? this.edit({ ...plan, ...patch }) : Promise.resolve();
  }

  /** A new plan has no file yet: it counts as modified so that closing and quitting ask. */
  created(plan: Plan): Promise<void> {
    return this.edit(plan);
  }

  /** Cues appended from a module: the plan changes and the new cues are marked as appended. */
  appendedCues(plan: Plan, ids: readonly string[]): Promise<void> {
    this.set({ appended: new Set([...this.state.appended, ...ids]) });
    return this.edit(plan);
  }

  /** The plan was closed: nothing open, nothing selected, no file. */
  clear(): void {
    this.set({
      plan: null,
      selectedCueId: null,
      appended: new Set(),
      filePath: '',
      modified: false,
    });
  }

  select(selectedCueId: string | null): void {
    this.set({ selectedCueId });
  }

  setLayout(layout: LayoutMode): void {
    this.set({ layout });
    try {
      this.storage?.setItem(LAYOUT_KEY, layout);
    } catch {
      // Storage unavailable: the choice lasts until the page reloads.
    }
  }

  setRecent(recent: readonly string[]): void {
    this.set({ recent });
  }

  /**
   * Follows the backend's document events: the current file, its unsaved mark, saves and the
   * recent list. Toasts stay with the views.
   */
  connect(): Unsubscribe {
    const offs = [
      this.bridge.on('current-file-changed', (path) =>
        this.set({ filePath: typeof path === 'string' ? path : '' }),
      ),
      this.bridge.on('plan-modified', () => this.set({ modified: true })),
      // The saved file is the open one from now on (a Save As names a new file).
      this.bridge.on('file-saved', (path) =>
        this.set(
          typeof path === 'string' && path
            ? { filePath: path, modified: false }
            : { modified: false },
        ),
      ),
      this.bridge.on('recent-files-updated', (list) => {
        if (Array.isArray(list)) this.setRecent(list);
      }),
    ];
    return () => offs.forEach((off) => off());
  }
}
