import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeI18n } from '../../../i18n/I18n';
import type { Plan } from '../../../model/plan';
import { PlanStore } from '../../../plan/planStore';
import { asPageBridge } from '../../../testing/pageBridge';
import { testCue } from '../../../testing/records';
import { SAVE_FAILED_TOAST_MS, usePlanFiles } from '../usePlanFiles';

const REASON = 'write /shows/.Morning.cuvelo.Xa81Qz: No space left on device';

function plan(): Plan {
  return {
    name: 'Morning',
    description: '',
    header: {
      sendung: '',
      live_grafik_column_name: '',
      prod_nr: '',
      version: '',
      datum: '',
      von: '',
      bis: '',
      laenge: '',
      termine: [],
      custom_logo: '',
    },
    cues: [testCue()],
  };
}

/**
 * The save flows over a backend whose quick save fails, with what happened in one list: the
 * calls the page made and the toasts it showed, in order.
 */
function setup(
  language: string,
  saveAsAnswer: string,
  quickSave: () => Promise<unknown> = () => Promise.reject(new Error(REASON)),
  unsavedAfter = false,
) {
  const happened: string[] = [];
  const toasts: Array<{ text: string; level?: string; ms?: number }> = [];
  const answers: Record<string, (...args: unknown[]) => unknown> = {
    QuickSave: quickSave,
    HasUnsavedChanges: () => Promise.resolve(unsavedAfter),
    ShowSaveDialog: () => Promise.resolve(saveAsAnswer),
    SavePlanToPath: () => Promise.resolve(null),
    MarkPlanAsModified: () => Promise.resolve(null),
  };
  const listeners = new Map<string, (value: unknown) => void>();
  const bridge = asPageBridge({
    kind: 'browser' as const,
    call: (name: string, ...args: unknown[]) => {
      happened.push(`call ${name}`);
      return (answers[name]?.(...args) ?? Promise.resolve(null)) as Promise<never>;
    },
    on: (name: string, listener: (value: unknown) => void) => {
      listeners.set(name, listener);
      return () => listeners.delete(name);
    },
    once: () => () => undefined,
    emit: () => undefined,
  });
  const store = new PlanStore(bridge, undefined);
  store.connect();
  const backendSays = (event: string, value?: unknown) => act(() => listeners.get(event)?.(value));
  const notify = (text: string, level?: string, ms?: number) => {
    happened.push(`toast ${text}`);
    toasts.push({ text, level, ms });
  };
  const { result } = renderHook(() => usePlanFiles({ bridge, notify }, makeI18n(language), store));
  return { files: result, store, happened, toasts, backendSays };
}

describe('a quick save that fails', () => {
  it.each([
    ['EN', `Could not save Morning.cuvelo: ${REASON}`],
    ['DE', `Morning.cuvelo konnte nicht gespeichert werden: ${REASON}`],
  ])('says why in %s before it offers Save As; cancelling keeps the mark', async (lang, text) => {
    const { files, store, happened, toasts, backendSays } = setup(lang, '');
    store.opened(plan());
    backendSays('current-file-changed', '/shows/Morning.cuvelo');
    await act(() => store.edit({ ...plan(), description: 'changed' }));
    happened.length = 0;

    await act(() => files.current.save());

    expect(happened).toEqual(['call QuickSave', `toast ${text}`, 'call ShowSaveDialog']);
    expect(toasts).toEqual([{ text, level: 'error', ms: SAVE_FAILED_TOAST_MS }]);
    expect(store.getState().modified).toBe(true);
  });

  it('names the plan when it has no file yet, and a chosen file saves it', async () => {
    const { files, store, happened } = setup('EN', '/other/Evening.cuvelo');
    await act(() => store.created(plan()));
    happened.length = 0;

    await act(() => files.current.save());

    expect(happened).toEqual([
      'call QuickSave',
      `toast Could not save Morning: ${REASON}`,
      'call ShowSaveDialog',
      'call SavePlanToPath',
      'toast Plan "Evening" successfully saved!',
    ]);
    expect(store.getState().plan?.name).toBe('Evening');
  });
});

describe('a quick save that works', () => {
  it.each([
    ['writes the file', false, ['call QuickSave', 'call HasUnsavedChanges', 'toast Plan saved']],
    // A plan without a file: the backend's own dialog was cancelled, nothing was written.
    ['is cancelled in its file dialog', true, ['call QuickSave', 'call HasUnsavedChanges']],
  ])('%s', async (_what, unsavedAfter, expected) => {
    const ok = () => Promise.resolve(null);
    const { files, store, happened } = setup('EN', '', ok, unsavedAfter);
    await act(() => store.created(plan()));
    happened.length = 0;

    await act(() => files.current.save());

    expect(happened).toEqual(expected);
  });
});
