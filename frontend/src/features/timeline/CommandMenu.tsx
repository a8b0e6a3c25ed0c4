import { useEffect, useRef, useState } from 'react';
import { TRANSITIONS } from '../../catalog/functions';
import { useExecution } from '../../exec/ExecutorContext';
import { useI18n } from '../../i18n/I18n';
import type { CueItem, VmixCommand } from '../../model/plan';
import { safePicture } from '../../thumbs/picture';
import { useServices } from '../../ui/services';
import { useLatest } from '../../ui/useLatest';
import {
  changeCommand,
  changeInput,
  COMMAND_GROUPS,
  commandLabel,
  cueWithCommands,
  currentDurationText,
  duplicateCommand,
  listItemOption,
  listItemsOf,
  parseDurationInput,
  replaceCommand,
  selectListItem,
  setTransition,
  withDuration,
  type ScanKind,
} from '../../plan/commandEdits';
import './commandMenu.css';
import { minutesSeconds } from '../../plan/cueLength';
import { DurationDialog } from './DurationDialog';
import {
  chosenInput,
  FunctionSelect,
  InputSelect,
  MenuBox,
  MenuButton,
  MenuField,
} from './menuParts';
import { ListScan } from './ListScan';
import type { CommandMenuEnv } from './commandMenuEnv';
import { ROW_TOASTS, useListScan } from './useListScan';

export interface CommandMenuProps {
  cue: CueItem;
  command: VmixCommand;
  /** Where the right click happened (client coordinates). */
  x: number;
  y: number;
  /** The whole menu (right click), or the list-duration menu of a thumbnail's ⏱. */
  kind?: 'command' | 'measure';
  /**
   * Edit entries (change, duplicate, delete, durations, transition, list item, measuring) are
   * offered only in edit mode; a measurement writes the durations into the plan, so it is an
   * edit too. Outside edit mode the menu offers Execute alone, and ⏱'s menu does not open.
   */
  editMode: boolean;
  env: CommandMenuEnv;
  /** The cue with its changed commands, to be stored through the main view's update cue. */
  onUpdateCue: (cue: CueItem) => void;
  onClose: () => void;
}

// A second click on Delete within this time removes the command.
const DELETE_CONFIRM_MS = 3000;

type Mode = 'menu' | 'duration' | 'scan';

/** The right-click menu of a command button, with the dialogs it opens. */
export function CommandMenu(props: CommandMenuProps) {
  const { cue, command, env, editMode } = props;
  const { t } = useI18n();
  const { notify } = useServices();
  const { executor } = useExecution();
  const [mode, setMode] = useState<Mode>('menu');
  const [deleteArmed, setDeleteArmed] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  // The newest cue and props: a scan ends seconds later, after other edits may have landed.
  const latest = useLatest(props);

  const say = (text: string, level: string, ms?: number) => notify(text, level, ms, ROW_TOASTS);
  const inputs = [...env.mainInputs, ...env.adsInputs];
  const imageSeconds = Number(env.config.default_image_duration) || 0;

  /** Stores the cue with `commands`, the length recomputed unless set by hand. */
  const storeCommands = (commands: VmixCommand[]) => {
    const { cue: current, env: currentEnv } = latest.current;
    const all = [...currentEnv.mainInputs, ...currentEnv.adsInputs];
    const seconds = Number(currentEnv.config.default_image_duration) || 0;
    latest.current.onUpdateCue(cueWithCommands(current, commands, all, seconds));
  };
  const store = (edited: VmixCommand) => storeCommands(replaceCommand(latest.current.cue, edited));

  const scan = useListScan({
    env,
    notify,
    t,
    onMeasured: (commandId, totalMs) => {
      const current = latest.current.cue.vmixCommands?.find((c) => c.id === commandId);
      if (current) store(withDuration(current, totalMs));
    },
  });

  // A click anywhere outside the menu closes it, and with it a Delete waiting for its second click.
  useEffect(() => {
    if (mode !== 'menu') return;
    const onDown = (e: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) latest.current.onClose();
    };
    document.addEventListener('mousedown', onDown, true);
    return () => document.removeEventListener('mousedown', onDown, true);
  }, [mode, latest]);

  useEffect(() => {
    if (!deleteArmed) return;
    const timer = setTimeout(() => setDeleteArmed(false), DELETE_CONFIRM_MS);
    return () => clearTimeout(timer);
  }, [deleteArmed]);

  const fn = command.vmixCommand;

  const onExecute = () => {
    props.onClose();
    void executor.fire(command);
  };

  const onChangeCommand = (next: string) => {
    const label = commandLabel(next, t);
    store(changeCommand(command, next, label, t('transport.menu.inputFallback')));
    say(t('transport.toast.commandChanged', { command: next }), 'success');
    props.onClose();
  };

  const onChangeInput = async (value: string) => {
    const chosen = chosenInput(value, env);
    if (!chosen) return;
    const { input, isAds } = chosen;
    props.onClose();
    let thumbnail = safePicture(input.thumbnail);
    if (!thumbnail && env.ensureThumbnail) {
      // A missing preview image leaves the command without one; the change goes on.
      thumbnail = await env.ensureThumbnail(input, isAds).catch(() => undefined);
    }
    const current = latest.current.cue.vmixCommands?.find((c) => c.id === command.id);
    if (!current) return;
    store(changeInput(current, input, thumbnail));
    say(t('transport.toast.inputChanged', { number: input.number, title: input.title }), 'success');
  };

  const onTransition = (value: string) => {
    store(setTransition(command, value || null));
    say(
      value ? t('transport.toast.transition', { name: value }) : t('transport.toast.noTransition'),
      'success',
    );
    props.onClose();
  };

  const listItems = listItemsOf(command, inputs);
  const onListItem = (index: number) => {
    if (!Number.isInteger(index) || index < 1 || index > 999) return;
    store(
      selectListItem(
        command,
        index,
        listItems.find((item) => item.index === index),
      ),
    );
    props.onClose();
  };

  const onMeasure = (kind: ScanKind) => {
    setMode('scan');
    void scan.run(kind, command).finally(() => latest.current.onClose());
  };

  const onSaveDuration = (text: string) => {
    const ms = parseDurationInput(text);
    store(withDuration(command, ms));
    say(t('transport.toast.durationChanged', { text: minutesSeconds(ms / 1000) }), 'success');
    props.onClose();
  };

  const onDuplicate = () => {
    const copy = duplicateCommand(command, new Date(), t('transport.menu.copySuffix'));
    storeCommands([...(cue.vmixCommands ?? []), copy]);
    say(t('transport.toast.duplicated', { name: command.name }), 'success');
    props.onClose();
  };

  const onDelete = () => {
    if (!deleteArmed) {
      setDeleteArmed(true);
      say(t('transport.toast.deleteConfirm', { name: command.name }), 'warning');
      return;
    }
    storeCommands((cue.vmixCommands ?? []).filter((c) => c.id !== command.id));
    say(t('transport.toast.deleted', { name: command.name }), 'success');
    props.onClose();
  };

  if (mode === 'duration') {
    return (
      <DurationDialog
        commandName={command.name}
        initial={currentDurationText(command, inputs, imageSeconds)}
        onSave={onSaveDuration}
        onCancel={props.onClose}
      />
    );
  }
  if (mode === 'scan') {
    return scan.progress ? <ListScan progress={scan.progress} onCancel={scan.cancel} /> : null;
  }

  const measureItem = (
    <>
      <MenuButton id="measure-item" onClick={() => onMeasure('item')}>
        {t('transport.menu.measureItem')}
      </MenuButton>
      <MenuButton id="measure-to-end" onClick={() => onMeasure('itemToEnd')}>
        {t('transport.menu.measureToEnd')}
      </MenuButton>
    </>
  );

  if (props.kind === 'measure') {
    if (!editMode) return null;
    return (
      <MenuBox boxRef={menuRef} testId="measure-menu" x={props.x} y={props.y} command={command}>
        {measureItem}
      </MenuBox>
    );
  }

  return (
    <MenuBox boxRef={menuRef} testId="command-menu" x={props.x} y={props.y} command={command}>
      <MenuButton id="execute" onClick={onExecute}>
        {t('transport.menu.execute')}
      </MenuButton>
      {editMode ? (
        <>
          <MenuField label={t('transport.menu.changeCommand')}>
            <FunctionSelect fn={fn} groups={COMMAND_GROUPS} onChange={onChangeCommand} />
          </MenuField>
          <MenuField label={t('transport.menu.changeInput')}>
            <InputSelect command={command} env={env} onChange={(v) => void onChangeInput(v)} />
          </MenuField>
          {fn === 'SelectIndex' || fn === 'SelectVideoList' ? (
            <MenuField
              label={
                fn === 'SelectIndex'
                  ? t('transport.menu.transitionOptional')
                  : t('transport.menu.transition')
              }
            >
              <select
                data-testid="menu-transition"
                value={
                  typeof command.params?.Transition === 'string' && command.params.Transition
                    ? command.params.Transition
                    : fn === 'SelectIndex'
                      ? ''
                      : 'Cut'
                }
                onChange={(e) => onTransition(e.target.value)}
              >
                {fn === 'SelectIndex' ? (
                  <option value="">{t('transport.menu.noTransition')}</option>
                ) : null}
                {TRANSITIONS.map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            </MenuField>
          ) : null}
          {fn === 'SelectIndex' ? (
            <MenuField label={t('transport.menu.listItem')}>
              {listItems.length > 0 ? (
                <select
                  data-testid="menu-list-item"
                  value={String(Number(command.params?.Value ?? 1) || 1)}
                  onChange={(e) => onListItem(Number(e.target.value))}
                >
                  {listItems.map((item) => (
                    <option key={item.index} value={String(item.index)}>
                      {listItemOption(item)}
                    </option>
                  ))}
                </select>
              ) : (
                <ItemNumber value={Number(command.params?.Value ?? 1) || 1} onCommit={onListItem} />
              )}
            </MenuField>
          ) : null}
          {fn === 'SelectIndex' ? measureItem : null}
          {fn === 'SelectIndex' || fn === 'SelectVideoList' ? (
            <MenuButton id="measure-whole" onClick={() => onMeasure('whole')}>
              {t('transport.menu.measureWhole')}
            </MenuButton>
          ) : null}
          <MenuButton id="duration" onClick={() => setMode('duration')}>
            {t('transport.menu.changeDuration')}
          </MenuButton>
          <MenuButton id="duplicate" onClick={onDuplicate}>
            {t('transport.menu.duplicate')}
          </MenuButton>
          <MenuButton id="delete" onClick={onDelete} danger armed={deleteArmed}>
            {deleteArmed ? t('transport.menu.clickAgain') : t('transport.menu.delete')}
          </MenuButton>
        </>
      ) : null}
    </MenuBox>
  );
}

/** An item number 1-999 for a list whose items are not known; Enter or leaving the field sets it. */
function ItemNumber({ value, onCommit }: { value: number; onCommit: (index: number) => void }) {
  const [text, setText] = useState(String(value));
  const commit = () => {
    if (text !== String(value)) onCommit(Number(text));
  };
  return (
    <input
      type="number"
      min={1}
      max={999}
      placeholder="1"
      data-testid="menu-list-item"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') commit();
      }}
    />
  );
}
