import { useI18n } from '../../i18n/I18n';
import type { VmixState } from '../../model/vmix';
import { usePlanState } from '../../plan/usePlanState';
import { LINK_STATUS_VIEW, linkStatus } from '../../link/connection';
import { fileName } from '../../plan/fileNames';

export function WelcomeScreen({
  connected,
  tallyLost = false,
  state,
  inputCount,
  onCreate,
  onOpen,
  onAppend,
  onOpenRecent,
}: {
  connected: boolean;
  /** The activity feed lost vMix while HTTP still answers. */
  tallyLost?: boolean;
  state: VmixState | null;
  inputCount: number;
  onCreate: () => void;
  onOpen: () => void;
  onAppend: () => void;
  onOpenRecent: (path: string) => void;
}) {
  const { t } = useI18n();
  const recent = usePlanState((s) => s.recent);
  // A mock file is shown by the header badge; here the welcome card speaks of the live link.
  const status = LINK_STATUS_VIEW[linkStatus(connected, false, tallyLost)];
  return (
    <section className="welcome" data-testid="welcome-screen">
      <div className="welcome-card">
        <h1>{t('app.welcomeTitle')}</h1>
        <p className="welcome-text">{t('app.welcomeText')}</p>
        <div className="welcome-actions">
          <button
            type="button"
            className="btn primary big"
            onClick={onCreate}
            data-testid="welcome-create"
          >
            {t('app.createNewPlan')}
          </button>
          <button type="button" className="btn big" onClick={onOpen} data-testid="welcome-open">
            {t('app.openPlan')}
          </button>
          <button
            type="button"
            className="btn big"
            onClick={onAppend}
            title={t('menu.appendTooltip')}
            data-testid="welcome-append"
          >
            {t('menu.append')}
          </button>
        </div>
        <h2 className="welcome-section">{t('app.recentPlans')}</h2>
        {recent.length === 0 ? (
          <p className="hint">{t('app.noRecentPlans')}</p>
        ) : (
          <ul className="recent-list">
            {recent.slice(0, 5).map((path) => (
              <li key={path}>
                <button
                  type="button"
                  className="recent-item"
                  title={path}
                  onClick={() => onOpenRecent(path)}
                  data-testid="welcome-recent"
                >
                  <span className="recent-name">{fileName(path)}</span>
                  <span className="recent-path">{path}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
        <div className="system-status" data-testid="system-status">
          <span className="field-label">{t('app.systemStatus')}</span>
          <span className={`status-pill ${status.className}`} data-testid="welcome-vmix-status">
            {t('app.vmixMain')}: {t(status.text)}
          </span>
          {connected && state?.version ? (
            <span className="hint">{t('app.version', { version: state.version })}</span>
          ) : null}
          {connected ? (
            <span className="hint">{t('app.inputs', { count: inputCount })}</span>
          ) : null}
        </div>
      </div>
    </section>
  );
}
