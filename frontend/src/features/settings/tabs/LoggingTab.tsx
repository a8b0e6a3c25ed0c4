import { useState } from 'react';
import { useI18n, type I18n } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import { errorText, useServices } from '../../../ui/services';
import './tabs-extra.css';
import { SettingsSwitch } from '../SettingsSwitch';

export interface LoggingTabProps {
  draft: Config;
  setDraft: (update: (c: Config) => Config) => void;
}

// Written as the operator knows them from the file manager; not translated.
const LOG_FOLDER = 'Documents/Cuvelo/logs/';
const COMMANDS_FILE = 'vmix_commands_YYYY-MM-DD.log';
const PLAYBACK_FILE = 'vmix_playback_YYYY-MM-DD.log';

export function LoggingTab({ draft, setDraft }: LoggingTabProps) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const { bridge, notify } = useServices();
  const [applying, setApplying] = useState(false);

  // Command logging predates its switch (on unless switched off); playback logging is opt-in.
  const commands = draft.enable_command_logging !== false;
  const playback = draft.enable_playback_logging === true;

  // Acts at once, without Save: the backend stores both flags and reopens its log files.
  const apply = async () => {
    setApplying(true);
    try {
      await bridge.call('UpdateLoggingSettings', commands, playback);
      notify(t('logViewer.logging.applied'), 'success', 3000, 'right');
    } catch (e) {
      notify(t('logViewer.logging.applyFailed', { error: errorText(e) }), 'error', 5000, 'right');
    } finally {
      setApplying(false);
    }
  };

  return (
    <div className="settings-tab">
      <section className="settings-section">
        <SettingsSwitch
          checked={commands}
          onChange={(on) => {
            setDraft((c) => ({ ...c, enable_command_logging: on }));
          }}
          testId="settings-command-logging"
        >
          {t('logViewer.logging.commands')}
        </SettingsSwitch>
        <p className="hint settings-switch-hint">{t('logViewer.logging.commandsHint')}</p>

        <SettingsSwitch
          checked={playback}
          onChange={(on) => {
            setDraft((c) => ({ ...c, enable_playback_logging: on }));
          }}
          testId="settings-playback-logging"
        >
          {t('logViewer.logging.playback')}
        </SettingsSwitch>
        <p className="hint settings-switch-hint">{t('logViewer.logging.playbackHint')}</p>
      </section>

      <section className="settings-info tx-files">
        <div className="tx-file-row">
          <span className="tx-file-label">{t('logViewer.logging.folder')}</span>
          <code>{LOG_FOLDER}</code>
        </div>
        <div className="tx-file-row">
          <code>{COMMANDS_FILE}</code>
          <span>{t('logViewer.logging.commandsFile')}</span>
        </div>
        <div className="tx-file-row">
          <code>{PLAYBACK_FILE}</code>
          <span>{t('logViewer.logging.playbackFile')}</span>
        </div>
        <p className="hint">{t('logViewer.logging.perDay')}</p>
      </section>

      <div className="settings-row">
        <button
          type="button"
          className="btn primary"
          onClick={() => void apply()}
          disabled={applying}
          data-testid="settings-apply-logging"
        >
          {t('logViewer.logging.apply')}
        </button>
      </div>
    </div>
  );
}
