import { useI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { Plan } from '../../model/plan';
import { usePlanState, usePlanStore } from '../../plan/usePlanState';
import { StayAwakeToggle } from './StayAwakeToggle';

/** The plan's cues, read-only, in rundown order. */
export function CueTable({ plan, config }: { plan: Plan; config: Config }) {
  const { t } = useI18n();
  const store = usePlanStore();
  const selectedCueId = usePlanState((s) => s.selectedCueId);
  const appended = usePlanState((s) => s.appended);
  const onSelect = (id: string) => store.select(id);
  const column = config.live_grafik_column_name || 'Live/Grafik';
  return (
    <section className="cue-area" data-testid="cue-area">
      <div className="cue-toolbar">
        <span className="cue-count">{t('timeline.cueCount', { count: plan.cues.length })}</span>
        {plan.header.sendung ? <span className="hint">{plan.header.sendung}</span> : null}
        <span className="spacer" />
        <StayAwakeToggle />
      </div>
      {plan.cues.length === 0 ? (
        <p className="cue-empty" data-testid="no-cues">
          {t('timeline.noCues')}
        </p>
      ) : (
        <div className="cue-scroll">
          <table className="cue-table" data-testid="cue-table">
            <thead>
              <tr>
                <th className="num">#</th>
                <th className="time">{t('timeline.time')}</th>
                <th className="time">{t('timeline.until')}</th>
                <th className="time">{t('timeline.length')}</th>
                <th data-testid="column-live-grafik">{column}</th>
                <th>{t('timeline.segment')}</th>
                <th>{t('timeline.location')}</th>
                <th>{t('timeline.notes')}</th>
              </tr>
            </thead>
            <tbody>
              {plan.cues.map((cue) => (
                <tr
                  key={cue.id}
                  className={[
                    cue.id === selectedCueId ? 'selected' : '',
                    appended.has(cue.id) ? 'appended' : '',
                  ].join(' ')}
                  onClick={() => onSelect(cue.id)}
                  data-testid="cue-row"
                >
                  <td className="num">{cue.pos}</td>
                  <td className="time">{cue.zeit}</td>
                  <td className="time">{cue.zeit_bis}</td>
                  <td className="time">{cue.laenge}</td>
                  <td className="grafik">{cue.live_grafik}</td>
                  <td className="wrap">{cue.beitrag}</td>
                  <td>{cue.sendeort}</td>
                  <td className="wrap muted">{cue.notes}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
