import { useMemo, useRef, useState, type ComponentType } from 'react';
import { useExecution } from '../../exec/ExecutorContext';
import { useI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { CueItem, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { useCommandPicture } from '../../thumbs/usePlanPictures';
import { FireButton } from '../../ui/FireButton';
import { errorText, useServices } from '../../ui/services';
import type { CommandBuilderProps } from '../builder/types';
import {
  commandInputTitle,
  currentDurationText,
  parseDurationInput,
  withDuration,
} from '../../plan/commandEdits';
import { findInput, minutesSeconds, offsetText } from '../../plan/cueLength';
import { commandOffsetsMs } from '../../playback/rules';
import { DurationDialog } from '../timeline/DurationDialog';
import { chosenInput, type InputChoices } from '../timeline/menuParts';
import { EditorCommandMenu } from './EditorCommandMenu';
import {
  changeFunction,
  COMMAND_REMOVE_ARM_MS,
  duplicateAfter,
  entryIcon,
  EXECUTE_ALL_ARM_MS,
  executeInOrder,
  moveCommand,
  retarget,
  sendableCommands,
} from './editorRules';
import { isLineBreak } from '../../plan/rowLayout';
import { useTwoClick } from './useTwoClick';

// The dragged entry's index, under a type of its own so that nothing else dropped here counts.
const COMMAND_DRAG_TYPE = 'text/cue-editor-command';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface CommandsTabProps {
  /** The working copy. */
  cue: CueItem;
  dirty: boolean;
  choices: InputChoices;
  /** The effective configuration. */
  config: Config;
  mock: { main: boolean; ads: boolean };
  builder?: ComponentType<CommandBuilderProps>;
  /** Replaces the working copy's commands (the length follows unless typed by hand). */
  onCommands: (make: (commands: VmixCommand[]) => VmixCommand[]) => void;
  onSaveNow: () => void;
  /** Toasts of the editor (top right, logged). */
  say: (text: string, level: string, ms?: number) => void;
  /** Under the show lock: the commands can be tried out (▶️), not added, moved or changed. */
  readOnly?: boolean;
}

interface MenuState {
  command: VmixCommand;
  x: number;
  y: number;
}

/** The cue's vMix commands: add, reorder, try out, re-target, time, duplicate and remove. */
export function CommandsTab(props: CommandsTabProps) {
  const { cue, dirty, choices, config, say } = props;
  const readOnly = props.readOnly === true;
  const { t } = useI18n();
  const { bridge } = useServices();
  const { executor } = useExecution();
  const [builderOpen, setBuilderOpen] = useState(false);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [durationFor, setDurationFor] = useState<VmixCommand | null>(null);
  const [running, setRunning] = useState(false);
  const removal = useTwoClick(COMMAND_REMOVE_ARM_MS);
  const executeAll = useTwoClick(EXECUTE_ALL_ARM_MS);
  const dragFrom = useRef<number | null>(null);
  const [dropOn, setDropOn] = useState<number | null>(null);

  const commands = cue.vmixCommands ?? [];
  const sendable = sendableCommands(commands);
  const inputs = [...choices.mainInputs, ...choices.adsInputs];
  const imageSeconds = Number(config.default_image_duration) || 0;
  // When each command goes out by the plan, from the main instance's inputs as playback reads.
  const offsets = commandOffsetsMs(commands, {
    inputs: choices.mainInputs,
    defaultImageDurationSec: imageSeconds,
  });
  const log = (line: string) => void bridge.call('LogMessage', line).catch(() => undefined);
  const Builder = props.builder;

  const executeOne = async (command: VmixCommand) => {
    if (isLineBreak(command)) {
      say(t('cueeditor.lineBreakInfo'), 'info', 2500);
      return;
    }
    try {
      const result = await executor.execute(command, { placement: 'right' });
      // A caption only lays out the buttons: the executor sends nothing for it.
      if (result.method === 'layout')
        say(t('cueeditor.textLabelNotSent', { name: command.name }), 'info');
      else if (result.method !== 'mock')
        say(t('cueeditor.commandExecuted', { name: command.name }), 'success');
    } catch (error) {
      const message = errorText(error);
      say(`${t('messages.commandFailed')}: ${message}`, 'error');
      log(`ERROR: vMix command execution failed - ${message}`);
    }
  };

  const onExecuteAll = async () => {
    if (sendable.length === 0) {
      say(t('cueeditor.noVmixCommands'), 'warning');
      return;
    }
    if (!executeAll.press('all')) {
      say(t('transport.menu.clickAgain'), 'warning', EXECUTE_ALL_ARM_MS);
      return;
    }
    setRunning(true);
    try {
      const { ok, failed } = await executeInOrder(
        commands,
        (command) => executor.execute(command, { placement: 'right' }),
        sleep,
      );
      if (failed === 0) say(t('cueeditor.executeAllDone', { count: ok }), 'success');
      else say(t('cueeditor.executeAllPartial', { ok, failed }), 'warning', 4000);
    } finally {
      setRunning(false);
    }
  };

  const onRemove = (id: string) => {
    if (readOnly) return;
    const command = commands.find((c) => c.id === id);
    if (!command) {
      const message = t('messages.commandNotFound');
      log(`ERROR: Remove vMix command failed - ${message}`);
      say(`${t('messages.deleteError')}: ${message}`, 'error');
      return;
    }
    if (!removal.press(id)) {
      say(
        t('transport.toast.deleteConfirm', { name: command.name }),
        'warning',
        COMMAND_REMOVE_ARM_MS,
      );
      return;
    }
    props.onCommands((list) => list.filter((c) => c.id !== id));
    say(t('cueeditor.commandRemoved', { name: command.name }), 'success', 4000);
  };

  const replace = (edited: VmixCommand) =>
    props.onCommands((list) => list.map((c) => (c.id === edited.id ? edited : c)));

  const onCreated = (created: VmixCommand | VmixCommand[]) => {
    const list = Array.isArray(created) ? created : [created];
    if (list.length === 0) {
      window.alert(t('cueeditor.noCommandsCreated'));
      return;
    }
    props.onCommands((current) => [...current, ...list]);
    setBuilderOpen(false);
  };

  const drop = (to: number) => {
    if (readOnly) return;
    const from = dragFrom.current;
    dragFrom.current = null;
    setDropOn(null);
    if (from === null || from === to) return;
    props.onCommands((list) => moveCommand(list, from, to));
  };

  const menuCommand = menu ? commands.find((c) => c.id === menu.command.id) : undefined;

  return (
    <div className="ce-commands" data-testid="ce-commands">
      <div className="ce-toolbar">
        <span className={`ce-save-note${dirty ? ' dirty' : ''}`} data-testid="ce-save-note">
          {t('cueeditor.manualSave')}
          {dirty ? t('cueeditor.unsavedSuffix') : ''}
        </span>
        <span className="ce-toolbar-actions">
          {readOnly ? null : (
            <button
              type="button"
              className="btn primary"
              data-testid="ce-add-command"
              disabled={!Builder}
              onClick={() => setBuilderOpen(true)}
            >
              {t('cueeditor.addCommand')}
            </button>
          )}
          {commands.length >= 2 ? (
            <FireButton
              className={`btn${executeAll.armed ? ' armed' : ''}`}
              data-testid="ce-execute-all"
              data-armed={executeAll.armed !== null || undefined}
              disabled={running}
              onClick={() => void onExecuteAll()}
            >
              {executeAll.armed
                ? t('transport.menu.clickAgain')
                : t('cueeditor.executeAll', { count: sendable.length })}
            </FireButton>
          ) : null}
          {dirty && !readOnly ? (
            <button
              type="button"
              className="btn"
              data-testid="ce-save-now"
              onClick={props.onSaveNow}
            >
              {t('cueeditor.saveNow')}
            </button>
          ) : null}
        </span>
      </div>

      {commands.length === 0 ? (
        <div className="ce-empty" data-testid="ce-empty">
          <div className="ce-empty-icon">🎛️</div>
          <h3>{t('cueeditor.noVmixCommands')}</h3>
          <p>{t('cueeditor.addFirstCommandHint')}</p>
          <ul className="ce-features">
            <li>{t('cueeditor.featureTransitions')}</li>
            <li>{t('cueeditor.featureAudio')}</li>
            <li>{t('cueeditor.featureOverlays')}</li>
            <li>{t('cueeditor.featureTransport')}</li>
            <li>{t('cueeditor.featureLineBreaks')}</li>
          </ul>
          {readOnly ? null : (
            <button
              type="button"
              className="btn primary"
              data-testid="ce-add-first-command"
              disabled={!Builder}
              onClick={() => setBuilderOpen(true)}
            >
              {t('cueeditor.addFirstCommand')}
            </button>
          )}
        </div>
      ) : (
        <ol className="ce-list" data-testid="ce-list">
          {commands.map((command, index) => (
            <CommandEntry
              key={command.id}
              command={command}
              inputs={inputs}
              offsetMs={offsets[index] ?? null}
              armed={removal.armed === command.id}
              dropTarget={dropOn === index}
              readOnly={readOnly}
              onDragStart={(event) => {
                dragFrom.current = index;
                event.dataTransfer.setData(COMMAND_DRAG_TYPE, String(index));
                event.dataTransfer.effectAllowed = 'move';
              }}
              onDragOver={(event) => {
                if (readOnly || dragFrom.current === null) return;
                event.preventDefault();
                event.dataTransfer.dropEffect = 'move';
                if (dropOn !== index) setDropOn(index);
              }}
              onDragEnd={() => {
                dragFrom.current = null;
                setDropOn(null);
              }}
              onDrop={(event) => {
                event.preventDefault();
                drop(index);
              }}
              onExecute={() => void executeOne(command)}
              onRemove={() => onRemove(command.id)}
              onMenu={(x, y) => setMenu({ command, x, y })}
            />
          ))}
        </ol>
      )}

      {menu && menuCommand ? (
        <EditorCommandMenu
          command={menuCommand}
          x={menu.x}
          y={menu.y}
          choices={choices}
          onClose={() => setMenu(null)}
          readOnly={readOnly}
          onExecute={() => void executeOne(menuCommand)}
          onChangeFunction={(fn) => {
            replace(changeFunction(menuCommand, fn, t('transport.menu.inputFallback')));
            say(t('cueeditor.commandChanged', { command: fn }), 'success');
          }}
          onChangeInput={(value) => {
            const chosen = chosenInput(value, choices);
            if (!chosen) return;
            replace(retarget(menuCommand, chosen.input));
            say(t('cueeditor.inputChanged', { title: chosen.input.title }), 'success');
          }}
          onChangeDuration={() => setDurationFor(menuCommand)}
          onDuplicate={() => {
            props.onCommands((list) =>
              duplicateAfter(list, menuCommand.id, new Date(), t('cueeditor.copy')),
            );
            say(`📋 ${t('cueeditor.commandDuplicated')}: ${menuCommand.name}`, 'success');
          }}
          onDelete={() => onRemove(menuCommand.id)}
        />
      ) : null}

      {durationFor && !readOnly ? (
        <DurationDialog
          commandName={durationFor.name}
          initial={currentDurationText(durationFor, inputs, imageSeconds)}
          onCancel={() => setDurationFor(null)}
          onSave={(text) => {
            const ms = parseDurationInput(text);
            const current = commands.find((c) => c.id === durationFor.id);
            setDurationFor(null);
            if (!current) return;
            replace(withDuration(current, ms));
            say(t('cueeditor.durationChanged', { text: minutesSeconds(ms / 1000) }), 'success');
          }}
        />
      ) : null}

      {builderOpen && Builder && !readOnly ? (
        // The builder is a dialog of its own, with the cue's time and command count in its head.
        <Builder
          cue={cue}
          mainInputs={choices.mainInputs}
          adsInputs={choices.adsInputs}
          config={config}
          mock={props.mock}
          onCommandCreate={onCreated}
          onClose={() => setBuilderOpen(false)}
        />
      ) : null}
    </div>
  );
}

interface CommandEntryProps {
  command: VmixCommand;
  inputs: readonly VmixInput[];
  /** When the command goes out by the plan, from the cue's start; null for layout items. */
  offsetMs: number | null;
  armed: boolean;
  dropTarget: boolean;
  readOnly: boolean;
  onDragStart: (event: React.DragEvent) => void;
  onDragOver: (event: React.DragEvent) => void;
  onDragEnd: () => void;
  onDrop: (event: React.DragEvent) => void;
  onExecute: () => void;
  onRemove: () => void;
  onMenu: (x: number, y: number) => void;
}

function CommandEntry(props: CommandEntryProps) {
  const { command, inputs, armed, offsetMs } = props;
  const { t } = useI18n();
  const lineBreak = isLineBreak(command);
  const inputKey = command.inputKey || command.vmixInput;
  const input = useMemo(() => findInput(inputs, inputKey), [inputs, inputKey]);
  // The command's picture, else its input's cached one (by key, else by number).
  const image = useCommandPicture(command, input);
  const title = commandInputTitle(command);

  const removeButton = (
    <button
      type="button"
      className={`icon-btn ce-remove${armed ? ' armed' : ''}`}
      data-testid="ce-remove"
      data-armed={armed || undefined}
      title={t('cueeditor.remove')}
      aria-label={t('cueeditor.remove')}
      onClick={props.onRemove}
    >
      {armed ? '💥' : '🗑️'}
    </button>
  );

  return (
    <li
      className={`ce-entry${lineBreak ? ' line-break' : ''}${props.dropTarget ? ' drop-target' : ''}`}
      data-testid="ce-command"
      data-command-id={command.id}
      draggable={!props.readOnly}
      onDragStart={props.onDragStart}
      onDragOver={props.onDragOver}
      onDragEnd={props.onDragEnd}
      onDrop={props.onDrop}
      onContextMenu={(event) => {
        event.preventDefault();
        props.onMenu(event.clientX, event.clientY);
      }}
    >
      {props.readOnly ? null : (
        <span className="ce-handle" title={t('cueeditor.dragToReorder')} aria-hidden="true">
          ⋮⋮
        </span>
      )}
      {lineBreak ? (
        <span className="ce-line-break">📍 {command.name}</span>
      ) : (
        <>
          {image ? (
            <img className="ce-thumb" src={image} alt="" draggable={false} />
          ) : inputKey ? (
            <span className="ce-thumb blank" data-testid="ce-thumb-blank" />
          ) : null}
          {offsetMs !== null ? (
            <span
              className="ce-offset"
              data-testid="ce-offset"
              title={t('timeline.plannedOffset', { offset: offsetText(offsetMs) })}
            >
              {offsetText(offsetMs)}
            </span>
          ) : null}
          <span className="ce-icon" aria-hidden="true">
            {entryIcon(command)}
          </span>
          <span className="ce-entry-text">
            <span className="ce-name">{command.name}</span>
            {title ? (
              <span className="ce-input">{t('cueeditor.inputLabel', { title })}</span>
            ) : null}
          </span>
          <FireButton
            className="icon-btn ce-execute"
            data-testid="ce-execute"
            title={t('cueeditor.execute')}
            aria-label={t('cueeditor.execute')}
            onClick={props.onExecute}
          >
            ▶️
          </FireButton>
        </>
      )}
      {props.readOnly ? null : removeButton}
    </li>
  );
}
