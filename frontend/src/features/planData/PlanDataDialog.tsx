import { useI18n, type I18n } from '../../i18n/I18n';
import type { Plan, PlanHeader } from '../../model/plan';
import { usePlanStore } from '../../plan/usePlanState';
import { useShowLocked } from '../../plan/useShowLock';
import { Dialog } from '../../ui/Dialog';
import { HeaderEditor } from './HeaderEditor';
import './planData.css';

/**
 * The open plan's name and header. There is no save here: every edit goes to the open plan at
 * once (the plan store replaces its copy and marks the plan modified), and closing keeps it.
 */
export function PlanDataDialog({ plan, onClose }: { plan: Plan; onClose: () => void }) {
  const store = usePlanStore();
  // Under the show lock the plan data is shown, not changed: one disabled fieldset holds it all.
  const locked = useShowLocked();
  const change = (patch: Partial<Plan>) => {
    if (locked) return;
    store.change(patch).catch((error: unknown) => console.warn('MarkPlanAsModified', error));
  };
  const onRename = (name: string) => change({ name });
  const onHeaderChange = (header: PlanHeader) => change({ header });
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  return (
    <Dialog
      title={t('header.title')}
      onClose={onClose}
      testId="plan-data-dialog"
      className="pd-dialog"
    >
      {locked ? (
        <p className="pd-locked">
          <span className="lock-note" data-testid="plan-data-read-only">
            {t('showLock.readOnly')}
          </span>
        </p>
      ) : null}
      <fieldset className="pd-fields" disabled={locked}>
        <label className="field pd-name">
          <span>{t('planName.label')}</span>
          <input
            data-testid="plan-data-name"
            value={plan.name ?? ''}
            placeholder={t('planName.placeholder')}
            onChange={(e) => onRename(e.target.value)}
          />
        </label>
        <HeaderEditor header={plan.header} cues={plan.cues} onChange={onHeaderChange} />
      </fieldset>
    </Dialog>
  );
}
