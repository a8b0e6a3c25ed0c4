// The main view's cue operations for the timeline: each goes through the backend with the
// whole plan, and the plan it returns replaces the working copy.
import { useMemo } from 'react';
import type { CueItem, Plan } from '../../model/plan';
import type { PlanStore } from '../../plan/planStore';
import { errorText, type Services } from '../../ui/services';
import { proposedEndTime } from '../../plan/timeMath';

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** The cue "+ Add Cue" appends: five minutes, after the last cue. */
export function newCue(plan: Plan, nowMs: number): CueItem {
  const pos = plan.cues.length + 1;
  const zeit = plan.cues[plan.cues.length - 1]?.zeit_bis || '00:00:00';
  return {
    id: `cue_${nowMs}`,
    pos,
    laenge: '05:00',
    zeit,
    zeit_bis: proposedEndTime(zeit),
    live_grafik: `Cue ${pos}`,
    beitrag: '',
    sendeort: '',
    velmar_tv: '',
    vmix_effect: 'CUT',
    vmix_input: '',
    banner: { enabled: false, type: '', text: '', media: '', duration: 10 },
    notes: '',
    technical_notes: '',
    aufzeichnung: '',
    vmixCommands: [],
    letVizCommands: [],
    transportButtons: [],
    textLinks: [],
  };
}

/**
 * Measured item durations merged into the header's `videoListDurations` under the input's
 * key; only positive values count, earlier ones for other items stay.
 */
export function mergeListDurations(
  plan: Plan,
  inputKey: string,
  durations: Record<number, number>,
): Plan {
  const all = { ...(plan.header.videoListDurations ?? {}) };
  const list = { ...(all[inputKey] ?? {}) };
  for (const [index, ms] of Object.entries(durations)) if (ms > 0) list[index] = ms;
  all[inputKey] = list;
  return { ...plan, header: { ...plan.header, videoListDurations: all } };
}

export interface CueOperations {
  addCue: () => Promise<void>;
  updateCue: (cue: CueItem) => Promise<void>;
  /**
   * The cue editor's save: the plan takes the cue and the returned version is selected.
   * Rejects after its error toast when the backend did not take it.
   */
  saveCue: (cue: CueItem) => Promise<void>;
  /** Removes the cue; a deleted selected cue is deselected. Rejects after its error toast. */
  deleteCue: (cueId: string) => Promise<void>;
  reorder: (from: number, to: number) => Promise<void>;
  updatePlan: (plan: Plan) => void;
  saveListDurations: (inputKey: string, durations: Record<number, number>) => void;
}

export function useCueOperations(
  { bridge, notify }: Services,
  store: PlanStore,
  t: Translate,
): CueOperations {
  return useMemo(() => {
    // Always the newest working copy: two edits in a row must not undo each other.
    const current = () => store.getState().plan;
    return {
      async addCue() {
        const plan = current();
        if (!plan) return;
        const cue = newCue(plan, Date.now());
        const before = new Set(plan.cues.map((c) => c.id));
        try {
          const answered = await bridge.call('AddCue', plan, cue);
          store.adopt(answered);
          // The backend gives the new cue an id of its own; the one cue it did not have before
          // is the one to select.
          const added = answered.cues.find((c) => !before.has(c.id));
          if (added) store.select(added.id);
        } catch (error) {
          notify(`${t('messages.addError')}: ${errorText(error)}`, 'error');
        }
      },
      async updateCue(cue) {
        const plan = current();
        if (!plan) return;
        try {
          store.adopt(await bridge.call('UpdateCue', plan, cue.id, cue));
        } catch (error) {
          notify(`${t('messages.updateError')}: ${errorText(error)}`, 'error');
        }
      },
      async saveCue(cue) {
        const plan = current();
        try {
          if (!plan) throw new Error(t('messages.noPlanToSave'));
          const next = await bridge.call('UpdateCue', plan, cue.id, cue);
          store.adopt(next);
          store.select(next.cues.find((c) => c.id === cue.id)?.id ?? null);
        } catch (error) {
          notify(`${t('messages.saveError')}: ${errorText(error)}`, 'error');
          throw error;
        }
      },
      async deleteCue(cueId) {
        const plan = current();
        if (!plan?.cues.some((c) => c.id === cueId)) {
          notify(t('messages.cueNotFound'), 'error');
          throw new Error(t('messages.cueNotFound'));
        }
        try {
          store.adopt(await bridge.call('DeleteCue', plan, cueId));
          if (store.getState().selectedCueId === cueId) store.select(null);
        } catch (error) {
          notify(`${t('messages.deleteError')}: ${errorText(error)}`, 'error');
          throw error;
        }
      },
      async reorder(from, to) {
        const plan = current();
        if (!plan) return;
        try {
          store.adopt(await bridge.call('ReorderCues', plan, from, to));
        } catch (error) {
          console.warn('ReorderCues failed', errorText(error));
        }
      },
      updatePlan(plan) {
        store.edit(plan).catch((error: unknown) => console.warn('MarkPlanAsModified', error));
      },
      saveListDurations(inputKey, durations) {
        const plan = current();
        if (!plan) return;
        store
          .edit(mergeListDurations(plan, inputKey, durations))
          .catch((error: unknown) => console.warn('MarkPlanAsModified', error));
      },
    };
  }, [bridge, notify, store, t]);
}
