import type { ReactNode } from 'react';
import { useI18n, type I18n } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import './tabs-extra.css';
import { SettingsSwitch } from '../SettingsSwitch';

export interface ShortcutsTabProps {
  draft: Config;
  setDraft: (update: (c: Config) => Config) => void;
}

interface ShortcutRow {
  keys: (t: I18n['t']) => ReactNode;
  action: (t: I18n['t']) => string;
}

const caps = (...keys: string[]) =>
  keys.map((k, i) => (
    <span key={k}>
      {i > 0 ? ' / ' : null}
      <kbd>{k}</kbd>
    </span>
  ));

// The shortcuts themselves live in the main view; this list only tells the operator about them.
const VMIX_SHORTCUTS: ShortcutRow[] = [
  { keys: () => caps('1-9, 0'), action: (t) => t('shortcuts.previewInput') },
  { keys: () => caps('C'), action: (t) => t('shortcuts.cut') },
  {
    keys: (t) => caps(t('shortcuts.keySpace'), `Shift+${t('shortcuts.keySpace')}`),
    action: (t) => t('shortcuts.playPause'),
  },
  { keys: () => caps('R', 'Shift+R'), action: (t) => t('shortcuts.restart') },
  { keys: () => caps('N', 'Shift+N'), action: (t) => t('shortcuts.nextItem') },
  { keys: () => caps('B', 'Shift+B'), action: (t) => t('shortcuts.previousItem') },
  { keys: () => caps('L', 'Shift+L'), action: (t) => t('shortcuts.loop') },
  { keys: () => caps('F1-F10'), action: (t) => t('shortcuts.cutDirect') },
  { keys: () => caps('Ctrl+Enter'), action: (t) => t('shortcuts.cutPreview') },
];

const FILE_SHORTCUTS: ShortcutRow[] = [
  { keys: () => caps('Ctrl+O'), action: (t) => t('shortcuts.open') },
  { keys: () => caps('Ctrl+S'), action: (t) => t('shortcuts.save') },
  { keys: () => caps('Ctrl+Shift+S'), action: (t) => t('shortcuts.saveAs') },
  { keys: () => caps('Ctrl+W'), action: (t) => t('shortcuts.closePlan') },
];

function ShortcutTable({ rows, t }: { rows: ShortcutRow[]; t: I18n['t'] }) {
  return (
    <table className="tx-keys">
      <thead>
        <tr>
          <th>{t('shortcuts.keyColumn')}</th>
          <th>{t('shortcuts.actionColumn')}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => (
          <tr key={i}>
            <td>{row.keys(t)}</td>
            <td>{row.action(t)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function ShortcutsTab({ draft, setDraft }: ShortcutsTabProps) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  // Files written before the switch existed have no key: shortcuts are on unless switched off.
  const enabled = draft.keyboard_shortcuts_enabled !== false;

  return (
    <div className="settings-tab">
      <section className="settings-section">
        <SettingsSwitch
          checked={enabled}
          onChange={(on) => {
            setDraft((c) => ({ ...c, keyboard_shortcuts_enabled: on }));
          }}
          testId="settings-shortcuts-enabled"
        >
          {t('shortcuts.enable')}
        </SettingsSwitch>
        <p className="hint settings-switch-hint">{t('shortcuts.enableHint')}</p>
      </section>

      <section className={`settings-section${enabled ? '' : ' tx-dimmed'}`}>
        <h4 className="settings-section-title">{t('shortcuts.vmixTitle')}</h4>
        <ShortcutTable rows={VMIX_SHORTCUTS} t={t} />
        <p className="hint">{t('shortcuts.macNote')}</p>
      </section>

      <section className="settings-section">
        <h4 className="settings-section-title">{t('shortcuts.fileTitle')}</h4>
        <ShortcutTable rows={FILE_SHORTCUTS} t={t} />
      </section>
    </div>
  );
}
