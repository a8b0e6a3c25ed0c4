// The dialog in which one cue is edited. It works on a copy of the cue; nothing reaches the
// plan until Save, and closing without saving drops the copy.
import { useMemo, useState, type ComponentType } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { CueItem, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { Dialog } from '../../ui/Dialog';
import { isCueLength } from '../../plan/lengthRule';
import { useServices } from '../../ui/services';
import { useShowLocked } from '../../plan/useShowLock';
import type { CommandBuilderProps } from '../builder/types';
import { BasicDataTab } from './BasicDataTab';
import { CommandsTab } from './CommandsTab';
import './cueEditor.css';
import {
  CUE_DELETE_ARM_MS,
  editorLength,
  loadCue,
  sendableCommands,
  withEditorCommands,
  type EditorState,
} from './editorRules';
import { useTwoClick } from './useTwoClick';

export interface CueEditorProps {
  /** The cue as the plan holds it now; updates of it are taken in while nothing is unsaved. */
  cue: CueItem;
  /** The enriched input lists of both instances. */
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  /** The effective configuration (settings with the plan's overrides). */
  config: Config;
  dark: boolean;
  mock: { main: boolean; ads: boolean };
  /**
   * Stores the cue (the main view's `UpdateCue`). Rejects when it was not stored: the editor
   * then keeps its working copy and its unsaved mark; the caller has told the operator why.
   */
  onSave: (cue: CueItem) => Promise<void>;
  onDelete: (cueId: string) => void;
  /** Closes the dialog; unsaved changes are dropped. */
  onClose: () => void;
  /** The command builder, opened over the editor by the add buttons (disabled without it). */
  builder?: ComponentType<CommandBuilderProps>;
}

type Tab = 'commands' | 'basic';

export function CueEditor(props: CueEditorProps) {
  const { config, mainInputs, adsInputs } = props;
  const { t } = useI18n();
  const { notify } = useServices();
  const [state, setState] = useState<EditorState>(() => loadCue(null, props.cue));
  const [tab, setTab] = useState<Tab>('commands');
  const [saving, setSaving] = useState(false);
  const [calculations, setCalculations] = useState(0);
  const deletion = useTwoClick(CUE_DELETE_ARM_MS);
  const locked = useShowLocked();

  // Every new version of the cue goes through the loading rule, before it is drawn.
  const [loaded, setLoaded] = useState(props.cue);
  if (loaded !== props.cue) {
    setLoaded(props.cue);
    setState((current) => loadCue(current, props.cue));
  }

  const { cue, dirty } = state;
  // Under the show lock the editor shows the cue and tries its commands out, and changes
  // nothing: no field, no Save, no Delete, no command added, moved or removed. Edits made before
  // the lock came on are not thrown away: the editor stays open to them until they are saved.
  const readOnly = locked && !dirty;
  const commands = cue.vmixCommands ?? [];
  const inputs = useMemo(() => [...mainInputs, ...adsInputs], [mainInputs, adsInputs]);
  const imageSeconds = Number(config.default_image_duration) || 0;
  const say = (text: string, level: string, ms = 3000) => notify(text, level, ms, 'right');

  const change = (patch: Partial<CueItem>) =>
    setState((current) => ({ cue: { ...current.cue, ...patch }, dirty: true }));

  const changeCommands = (make: (list: VmixCommand[]) => VmixCommand[]) =>
    setState((current) => ({
      cue: withEditorCommands(
        current.cue,
        make([...(current.cue.vmixCommands ?? [])]),
        inputs,
        imageSeconds,
      ),
      dirty: true,
    }));

  const calculateLength = () => {
    if (commands.length === 0) {
      say(t('cueeditor.noCommandsForDuration'), 'warning');
      return;
    }
    const length = editorLength(commands, inputs, imageSeconds);
    if (length === null) {
      say(t('cueeditor.noPlaybackCommands'), 'warning');
      return;
    }
    change({ laenge: length, manualDuration: false });
    setCalculations((n) => n + 1);
    say(
      `🧮 ${t('cueeditor.durationCalculated')}: ${length} (${sendableCommands(commands).length} ${t('cueeditor.items')})`,
      'success',
    );
  };

  const save = async () => {
    if (readOnly) return;
    if (!(cue.live_grafik ?? '').trim()) {
      say(t('cueeditor.nameRequired'), 'error');
      return;
    }
    // A length no show has would hold auto-playback for days or count as nothing.
    if (!isCueLength(cue.laenge)) {
      say(t('validation.duration'), 'error');
      return;
    }
    setSaving(true);
    try {
      await props.onSave(cue);
      // Cleared only for what was saved: an edit made while the save ran stays unsaved.
      setState((current) => (current.cue === cue ? { ...current, dirty: false } : current));
    } catch {
      // Nothing is lost: the working copy and its mark stay for another try.
    } finally {
      setSaving(false);
    }
  };

  const deleteCue = () => {
    if (readOnly) return;
    const name = cue.live_grafik || t('cueeditor.unnamed');
    if (!deletion.press(cue.id)) {
      say(t('transport.toast.deleteConfirm', { name }), 'warning', CUE_DELETE_ARM_MS);
      return;
    }
    say(t('cueeditor.deleting', { name }), 'error');
    props.onDelete(cue.id);
  };

  return (
    <Dialog
      title={`✏️ ${cue.live_grafik || t('cueeditor.editCue')}`}
      onClose={props.onClose}
      modal
      className="cue-editor"
      testId="cue-editor"
      closeLabel={t('cueeditor.close')}
      initialFocus=".ce-tab.active"
    >
      <div className="ce-head">
        <div className="ce-facts" data-testid="ce-facts">
          {dirty ? <span className="ce-dirty-mark">*</span> : null}
          <span>{t('cueeditor.idInfo', { id: cue.id })}</span>
          <span>{t('cueeditor.positionInfo', { pos: cue.pos })}</span>
          <span>{t('cueeditor.durationInfo', { duration: cue.laenge })}</span>
          <span>{t('cueeditor.commandsInfo', { count: commands.length })}</span>
          {dirty ? (
            <span className="ce-unsaved" data-testid="ce-unsaved">
              {t('cueeditor.unsavedChanges')}
            </span>
          ) : null}
        </div>
        {readOnly ? (
          <div className="ce-actions">
            <span className="lock-note" data-testid="ce-read-only">
              {t('showLock.readOnly')}
            </span>
          </div>
        ) : (
          <div className="ce-actions">
            <button
              type="button"
              className="btn primary"
              data-testid="ce-save"
              disabled={saving}
              onClick={() => void save()}
            >
              {t('cueeditor.save')}
              {dirty ? ' *' : ''}
            </button>
            <button
              type="button"
              className={`btn danger${deletion.armed ? ' armed' : ''}`}
              data-testid="ce-delete"
              data-armed={deletion.armed !== null || undefined}
              onClick={deleteCue}
            >
              {deletion.armed ? t('cueeditor.confirmDelete') : t('cueeditor.delete')}
            </button>
          </div>
        )}
      </div>

      <div className="ce-tabs" role="tablist">
        {(['basic', 'commands'] as const).map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={`ce-tab${tab === id ? ' active' : ''}`}
            data-testid={`ce-tab-${id}`}
            onClick={() => setTab(id)}
          >
            {id === 'basic'
              ? t('cueeditor.tabBasic')
              : `${t('cueeditor.tabCommands', { count: commands.length })}${dirty ? ' *' : ''}`}
          </button>
        ))}
      </div>

      <div className="ce-page" role="tabpanel">
        {tab === 'basic' ? (
          <BasicDataTab
            cue={cue}
            config={config}
            dark={props.dark}
            inputs={inputs}
            onChange={change}
            onCalculateLength={calculateLength}
            calculations={calculations}
            readOnly={readOnly}
          />
        ) : (
          <CommandsTab
            cue={cue}
            dirty={dirty}
            choices={{ mainInputs, adsInputs, mainMock: props.mock.main }}
            config={config}
            mock={props.mock}
            builder={props.builder}
            onCommands={changeCommands}
            onSaveNow={() => void save()}
            say={say}
            readOnly={readOnly}
          />
        )}
      </div>
    </Dialog>
  );
}
