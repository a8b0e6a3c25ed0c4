import { useEffect, useId, useState } from 'react';
import { useI18n } from '../../../i18n/I18n';
import { LANGUAGES } from '../../../i18n/languages';
import type { Config } from '../../../model/config';
import { useServices } from '../../../ui/services';
import { currentPlatform, downloadLink, type UpdateInfo } from '../../update/updateInfo';
import { isNewerVersion } from '../../update/version';
import { useUpdateInstall } from '../../update/useUpdateInstall';

function UpdateCheck() {
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const [current, setCurrent] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const installer = useUpdateInstall();
  const { progress, failed, running, phaseText } = installer;

  useEffect(() => {
    let live = true;
    bridge.call('GetCurrentVersion').then(
      (v) => {
        if (live && typeof v === 'string') setCurrent(v);
      },
      () => {
        // Without a version the line shows the product name alone.
      },
    );
    return () => {
      live = false;
    };
  }, [bridge]);

  const check = async () => {
    setChecking(true);
    try {
      const [info, version] = await Promise.all([
        bridge.call('CheckForUpdates'),
        current ?? bridge.call('GetCurrentVersion'),
      ]);
      setCurrent(version);
      if (info?.version && isNewerVersion(info.version, version)) {
        setUpdate(info);
        installer.reset();
        notify(t('settings.updateAvailable', { version: info.version }), 'info', 3000, 'right');
      } else {
        setUpdate(null);
        notify(t('settings.upToDate'), 'success', 3000, 'right');
      }
    } catch {
      notify(t('settings.updateCheckFailed'), 'warning', 3000, 'right');
    } finally {
      setChecking(false);
    }
  };

  return (
    <section className="settings-section">
      <h3 className="settings-section-title">{t('settings.version')}</h3>
      <div className="settings-row">
        <span className="settings-version" data-testid="settings-version">
          {current ? `Stagora v${current}` : 'Stagora'}
        </span>
        <button
          type="button"
          className="btn small"
          disabled={checking}
          onClick={() => void check()}
          data-testid="settings-check-update"
        >
          {checking ? '⏳' : t('settings.checkUpdate')}
        </button>
      </div>
      {update ? (
        <div className="settings-update-box" data-testid="settings-update-box">
          <strong>v{update.version}</strong>
          {update.notes ? <p className="hint">{update.notes}</p> : null}
          {failed ? (
            <>
              <p className="settings-update-failed">{progress?.message || t('app.updateFailed')}</p>
              <a
                href={downloadLink(update, currentPlatform())}
                onClick={(e) => {
                  e.preventDefault();
                  installer.download(update);
                }}
              >
                {t('settings.updateDownload')}
              </a>
            </>
          ) : (
            <button
              type="button"
              className="btn primary small"
              disabled={running}
              onClick={() => installer.install(update)}
            >
              {running ? `⏳ ${phaseText}` : t('app.updateInstall')}
            </button>
          )}
        </div>
      ) : null}
    </section>
  );
}

export interface GeneralTabProps {
  draft: Config;
  setDraft: (update: (c: Config) => Config) => void;
  /** The caption of the timeline's third column as the field shows it. */
  columnName: string;
  onColumnNameChange: (name: string) => void;
}

export function GeneralTab({ draft, setDraft, columnName, onColumnNameChange }: GeneralTabProps) {
  const { t } = useI18n();
  const languageId = useId();
  const columnId = useId();
  const known = LANGUAGES.some((l) => l.code === draft.language);

  return (
    <div className="settings-tab">
      <section className="settings-section">
        <div className="field">
          <label className="field-label" htmlFor={languageId}>
            {t('settings.language')}
          </label>
          <select
            id={languageId}
            value={known ? draft.language : 'DE'}
            onChange={(e) => {
              const language = e.target.value;
              setDraft((c) => ({ ...c, language }));
            }}
            data-testid="settings-language"
          >
            {LANGUAGES.map((l) => (
              <option key={l.code} value={l.code}>
                {l.name}
              </option>
            ))}
          </select>
          <p className="hint">{t('settings.languageHint')}</p>
        </div>
        <div className="field">
          <label className="field-label" htmlFor={columnId}>
            {t('settings.columnName')}
          </label>
          <input
            id={columnId}
            type="text"
            value={columnName}
            onChange={(e) => onColumnNameChange(e.target.value)}
            data-testid="settings-column-name"
          />
          <p className="hint">{t('settings.columnNameHint')}</p>
        </div>
      </section>
      <UpdateCheck />
    </div>
  );
}
