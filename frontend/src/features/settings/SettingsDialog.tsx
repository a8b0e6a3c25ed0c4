import { useState, type JSX, type ReactNode } from 'react';
import { useI18n, type I18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { PlanHeader } from '../../model/plan';
import { usePlanState, usePlanStore } from '../../plan/usePlanState';
import type { VmixState } from '../../model/vmix';
import { Dialog } from '../../ui/Dialog';
import { errorText, useServices } from '../../ui/services';
import { withForcedValues } from '../../plan/effectiveConfig';
import { GeneralTab } from './tabs/GeneralTab';
import { LoggingTab } from './tabs/LoggingTab';
import { PlaybackTab } from './tabs/PlaybackTab';
import { ShortcutsTab } from './tabs/ShortcutsTab';
import { ThumbnailServerTab } from './tabs/ThumbnailServerTab';
import { VmixMainTab } from './tabs/VmixMainTab';
import { WebControllerTab } from './tabs/WebControllerTab';
import './settings.css';

export interface SettingsDialogProps {
  config: Config;
  effectiveConfig: Config;
  connected: { main: boolean; ads: boolean };
  vmixState: VmixState | null;
  mock: { main: boolean; ads: boolean };
  /** Saves the settings: SaveConfig, language switch, vMix refresh. Does not close the dialog. */
  onSave: (config: Config) => Promise<void>;
  onClose: () => void;
  /** After a mock-mode change: re-read mock flags and refresh vMix data. */
  onMockModeChanged: () => void;
}

type TabId = 'general' | 'playback' | 'vmix' | 'shortcuts' | 'logging' | 'thumbs' | 'webctrl';

interface TabEntry {
  id: TabId;
  caption: (t: I18n['t']) => string;
  /** Shown when the translation looks like a key (contains "."): the built-in caption. */
  german: string;
}

const TABS: TabEntry[] = [
  {
    id: 'general',
    caption: (t) => t('settings.tabs.general'),
    german: '🌍 Allgemeine Einstellungen',
  },
  {
    id: 'playback',
    caption: (t) => t('settings.tabs.playback'),
    german: '▶️ Wiedergabesteuerung',
  },
  { id: 'vmix', caption: (t) => t('settings.tabs.vmix'), german: '📺 vMix Hauptinstanz' },
  {
    id: 'shortcuts',
    caption: (t) => t('settings.tabs.shortcuts'),
    german: '⌨️ Tastaturkürzel',
  },
  {
    id: 'logging',
    caption: (t) => t('settings.tabs.logging'),
    german: '📝 Protokoll-Einstellungen',
  },
  {
    id: 'thumbs',
    caption: (t) => t('settings.tabs.thumbs'),
    german: '📸 Cuvelo Thumbnail-Server',
  },
  { id: 'webctrl', caption: (t) => t('settings.tabs.webctrl'), german: '📱 Web-Controller' },
];

/** A tab caption; one whose translation contains "." counts as missing. */
function captionOf(tab: TabEntry, t: I18n['t']): string {
  const text = tab.caption(t);
  return text === '' || text.includes('.') ? tab.german : text;
}

/** The configuration with the three playback values the open plan may override. */
function initialDraft(config: Config, effective: Config): Config {
  return {
    ...config,
    auto_restart_before_playback: effective.auto_restart_before_playback,
    default_drag_transition: effective.default_drag_transition,
    default_image_duration: effective.default_image_duration,
  };
}

/**
 * The open plan's header carrying the dialog's playback defaults (and an edited column
 * caption), or null when none of them differs from what the plan has in effect now (its own
 * value, else the configuration's): saving unchanged settings must not mark the plan modified.
 */
export function playbackHeader(
  header: PlanHeader,
  copy: Config,
  effective: Config,
  columnName: string | null,
): PlanHeader | null {
  const changed =
    (columnName !== null && columnName !== header.live_grafik_column_name) ||
    copy.auto_restart_before_playback !== effective.auto_restart_before_playback ||
    copy.default_drag_transition !== effective.default_drag_transition ||
    copy.default_image_duration !== effective.default_image_duration;
  if (!changed) return null;
  return {
    ...header,
    ...(columnName !== null ? { live_grafik_column_name: columnName } : {}),
    autoRestartBeforePlayback: copy.auto_restart_before_playback,
    defaultDragTransition: copy.default_drag_transition,
    defaultImageDuration: copy.default_image_duration,
  };
}

export function SettingsDialog(props: SettingsDialogProps): JSX.Element {
  const { config, effectiveConfig, onSave, onClose } = props;
  const { t } = useI18n();
  const store = usePlanStore();
  const plan = usePlanState((s) => s.plan);
  // Replaces the open plan's header and marks the plan modified.
  const onUpdatePlanHeader = (header: PlanHeader) => {
    store.change({ header }).catch((error: unknown) => console.warn('MarkPlanAsModified', error));
  };
  const { notify } = useServices();
  const [draft, setDraft] = useState(() => initialDraft(config, effectiveConfig));
  const [active, setActive] = useState<TabId>('general');
  // Tabs stay mounted once opened so their fields and checks survive switching tabs.
  const [visited, setVisited] = useState<ReadonlySet<TabId>>(() => new Set(['general']));
  const [columnName, setColumnName] = useState(
    () => plan?.header.live_grafik_column_name || config.live_grafik_column_name || 'Live/Grafik',
  );
  const [columnEdited, setColumnEdited] = useState(false);
  const [saving, setSaving] = useState(false);

  const open = (id: TabId) => {
    setActive(id);
    setVisited((v) => (v.has(id) ? v : new Set([...v, id])));
  };

  // The caption renames the timeline column at once; Cancel drops only the configuration part.
  const changeColumnName = (name: string) => {
    setColumnName(name);
    setColumnEdited(true);
    setDraft((c) => ({ ...c, live_grafik_column_name: name }));
    if (plan) onUpdatePlanHeader({ ...plan.header, live_grafik_column_name: name });
  };

  const save = async () => {
    const copy = withForcedValues(draft);
    if (plan) {
      const header = playbackHeader(
        plan.header,
        copy,
        effectiveConfig,
        columnEdited ? columnName : null,
      );
      if (header) onUpdatePlanHeader(header);
    }
    setSaving(true);
    try {
      await onSave(copy);
    } catch (e) {
      setSaving(false);
      notify(errorText(e), 'error', 3000, 'right');
      return;
    }
    onClose();
  };

  const tabProps = { draft, setDraft };
  const content: Record<TabId, () => ReactNode> = {
    general: () => (
      <GeneralTab {...tabProps} columnName={columnName} onColumnNameChange={changeColumnName} />
    ),
    playback: () => <PlaybackTab {...tabProps} />,
    vmix: () => (
      <VmixMainTab
        {...tabProps}
        connected={props.connected.main}
        vmixState={props.vmixState}
        mock={props.mock.main}
        onSave={onSave}
        onMockModeChanged={props.onMockModeChanged}
      />
    ),
    shortcuts: () => <ShortcutsTab {...tabProps} />,
    logging: () => <LoggingTab {...tabProps} />,
    thumbs: () => <ThumbnailServerTab {...tabProps} />,
    webctrl: () => <WebControllerTab {...tabProps} />,
  };

  const footer = (
    <>
      <button
        type="button"
        className="btn"
        onClick={onClose}
        disabled={saving}
        data-testid="settings-cancel"
      >
        {t('settings.cancel')}
      </button>
      <button
        type="button"
        className="btn primary"
        onClick={() => void save()}
        disabled={saving}
        data-testid="settings-save"
      >
        {t('settings.save')}
      </button>
    </>
  );

  return (
    <Dialog
      title={t('settings.title')}
      onClose={onClose}
      footer={footer}
      testId="settings-dialog"
      className="settings-dialog"
      closeLabel={t('settings.close')}
      modal
      initialFocus='[role="tab"][aria-selected="true"]'
    >
      <div className="settings-layout">
        <nav className="settings-nav" role="tablist" aria-orientation="vertical">
          {TABS.map((tab) => (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={active === tab.id}
              className={`settings-nav-item${active === tab.id ? ' active' : ''}`}
              onClick={() => open(tab.id)}
              data-testid={`settings-tab-${tab.id}`}
            >
              {captionOf(tab, t)}
            </button>
          ))}
        </nav>
        <div className="settings-pages">
          {TABS.filter((tab) => visited.has(tab.id)).map((tab) => (
            <div
              key={tab.id}
              role="tabpanel"
              className="settings-page"
              hidden={active !== tab.id}
              data-testid={`settings-page-${tab.id}`}
            >
              <h3 className="settings-page-title">{captionOf(tab, t)}</h3>
              {content[tab.id]()}
            </div>
          ))}
        </div>
      </div>
    </Dialog>
  );
}
