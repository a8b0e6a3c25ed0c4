import { useCallback } from 'react';
import type { I18n } from '../../i18n/I18n';
import type { PlanStore } from '../../plan/planStore';
import { errorText, type Services } from '../../ui/services';
import { appendModule, moduleNameOf } from './appendModule';
import { fileName, planNameFromPath } from '../../plan/fileNames';

/** How long a failed quick save's reason stays on screen, over the Save As dialog. */
export const SAVE_FAILED_TOAST_MS = 10_000;

/** Open, recent, save, save as, close, create and append, with their toasts. */
export function usePlanFiles(services: Services, i18n: I18n, store: PlanStore) {
  const { bridge, notify } = services;
  const { t } = i18n;

  const openPath = useCallback(
    async (path: string, fromRecent: boolean) => {
      try {
        const plan = await bridge.call('LoadPlanFromPath', path);
        store.opened(plan);
        notify(
          fromRecent
            ? t('messages.planLoaded', { name: fileName(path) })
            : t('messages.planLoadedSuccess', { name: planNameFromPath(path) }),
          'success',
        );
      } catch (error) {
        notify(
          fromRecent ? t('messages.openError') : `${t('messages.openError')}: ${errorText(error)}`,
          'error',
        );
      }
    },
    [bridge, notify, t, store],
  );

  const open = useCallback(async () => {
    try {
      const path = await bridge.call('ShowOpenDialog');
      if (!path) return;
      await openPath(path, false);
    } catch (error) {
      notify(`${t('messages.openError')}: ${errorText(error)}`, 'error');
    }
  }, [bridge, notify, t, openPath]);

  const saveAs = useCallback(async () => {
    const plan = store.getState().plan;
    if (!plan) {
      notify(t('messages.noPlanToSave'), 'error');
      return;
    }
    try {
      const path = await bridge.call('ShowSaveDialog', plan.name || t('messages.newShow'));
      if (!path) return;
      const name = planNameFromPath(path);
      // The backend answers nothing: the page keeps its plan under the file's name.
      await bridge.call('SavePlanToPath', { ...plan, name }, path);
      store.adopt({ ...plan, name });
      notify(t('messages.planSavedSuccess', { name }), 'success');
    } catch (error) {
      const message = errorText(error);
      notify(
        `${t('messages.saveError')}: ${
          message.includes('forbidden character') ? t('errors.invalidFileName') : message
        }`,
        'error',
      );
    }
  }, [bridge, notify, t, store]);

  const save = useCallback(async () => {
    const plan = store.getState().plan;
    if (!plan) {
      notify(t('messages.noPlanToSave'), 'error');
      return;
    }
    try {
      await bridge.call('QuickSave', plan);
      // A plan without a file asks for one first; Cancel there answers like a save. Only the
      // backend's unsaved flag tells the two apart, and a cancelled save says nothing.
      const stillUnsaved = await bridge.call('HasUnsavedChanges').catch(() => false);
      if (!stillUnsaved) notify(t('messages.saved'), 'success');
    } catch (error) {
      // The reason comes first (a full disk, a folder gone), then another file is offered. The
      // toast outlasts the usual 3 s because the Save As dialog opens over the page at once.
      const path = store.getState().filePath;
      notify(
        t('messages.saveFileFailed', {
          file: path ? fileName(path) : plan.name || t('messages.newShow'),
          reason: errorText(error),
        }),
        'error',
        SAVE_FAILED_TOAST_MS,
      );
      await saveAs();
    }
  }, [bridge, notify, t, store, saveAs]);

  const close = useCallback(async () => {
    const plan = store.getState().plan;
    if (!plan) return;
    try {
      if ((await bridge.call('ClosePlan', plan)) !== true) return;
      store.clear();
      notify(t('app.planClosed'), 'info');
    } catch (error) {
      notify(`${t('app.closeError')}: ${errorText(error)}`, 'error');
    }
  }, [bridge, notify, t, store]);

  const create = useCallback(
    async (name: string) => {
      try {
        const plan = await bridge.call('CreateNewPlan', name);
        // A new plan has no file yet: the backend's mark follows the ● it shows, so that closing
        // and quitting ask before it is lost.
        await store
          .created(plan)
          .catch((error: unknown) => console.warn('MarkPlanAsModified', error));
        notify(t('messages.planCreatedSuccess', { name: plan.name || name }), 'success');
      } catch (error) {
        notify(`${t('messages.createError')}: ${errorText(error)}`, 'error');
      }
    },
    [bridge, notify, t, store],
  );

  const append = useCallback(async () => {
    try {
      const path = await bridge.call('ShowAppendDialog');
      if (!path) return;
      const module = await bridge.call('LoadPlanForAppend', path);
      const name = moduleNameOf(module, path);
      if (!module.cues || module.cues.length === 0) {
        notify(t('append.empty', { name }), 'warning');
        return;
      }
      const result = appendModule(
        store.getState().plan,
        { ...module, cues: module.cues },
        name,
        Date.now(),
      );
      await store.appendedCues(result.plan, result.ids);
      notify(t('append.success', { name, count: result.ids.length }), 'success');
    } catch (error) {
      notify(`${t('append.error')}: ${errorText(error)}`, 'error');
    }
  }, [bridge, notify, t, store]);

  return { open, openPath, save, saveAs, close, create, append };
}
