// The buttons of one timeline row. Each command button reads its own input's tally, so a cut
// repaints the two buttons whose frame changes and nothing else.
import { memo, useMemo, useState, type MouseEvent } from 'react';
import { rowIcon } from '../../catalog/functions';
import { legacyButton, textLinkCommand } from '../../exec/buttons';
import type { ExecCommand, QuickAction } from '../../exec/executor';
import { useExecution } from '../../exec/ExecutorContext';
import { quickActionsFor } from '../../exec/quickActions';
import { useI18n } from '../../i18n/I18n';
import type { CueItem, LetVizCommand, TextLink, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { FireButton, releasePointerFocus, swallowKeyRepeat } from '../../ui/FireButton';
import { useCommandPicture } from '../../thumbs/usePlanPictures';
import { plannedCommands } from '../../playback/rules';
import { useTally } from '../../vmix/tallyStore';
import {
  buttonLabel,
  clockDuration,
  commandInput,
  commandTooltip,
  inputMissing,
  thumbnailCaption,
} from './buttonText';
import { inputDurationMs } from '../../plan/cueLength';
import { layoutCommands, type RowItem } from '../../plan/rowLayout';

export type ThumbSize = 'small' | 'medium' | 'large';

/** The right-click menu of a command, or the list-duration menu of a thumbnail's ⏱. */
export type MenuKind = 'command' | 'measure';

/** What every row's buttons read; one object for the whole table, stable between tallies. */
export interface RowEnv {
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  /** Thumbnail buttons are drawn (thumbnail server on, or an instance served from a file). */
  showThumbnails: boolean;
  thumbSize: ThumbSize;
  /** The effective default image duration in seconds: a still's play time. */
  imageSeconds: number;
  /** Off under the show lock: the buttons fire, nothing offers an edit. */
  editMode: boolean;
  openMenu: (cueId: string, command: VmixCommand, x: number, y: number, kind: MenuKind) => void;
  updateCue: (cue: CueItem) => void;
  /**
   * With pictures on hover only: the pointer rests on a command that shows none yet, so its
   * input's picture is fetched now.
   */
  pictureOnHover?: (command: VmixCommand) => void;
}

const QUICK_ICONS: Record<QuickAction, string> = {
  Restart: '🔄',
  PlayPause: '⏯️',
  NextItem: '⏭️',
  PreviousItem: '⏮️',
};

/** The tally frame of a button: program wins over preview. */
function useFrame(input: VmixInput | undefined): 'program' | 'preview' | '' {
  const { tally } = useExecution();
  return useTally(tally, input?.number) ?? '';
}

/** The ⚠️ look of a button whose input vMix does not have: still fired when clicked. */
const MISSING_MARK = '⚠️';

function useMissing(command: VmixCommand, env: RowEnv, tooltip: string) {
  const { t } = useI18n();
  const missing = useMemo(
    () => inputMissing(command, env.mainInputs, env.adsInputs),
    [command, env.mainInputs, env.adsInputs],
  );
  return {
    missing,
    className: missing ? ' input-missing' : '',
    title: missing ? `${MISSING_MARK} ${t('timeline.notInVmix')}\n${tooltip}` : tooltip,
    mark: missing ? `${MISSING_MARK} ` : '',
  };
}

interface CommandButtonProps {
  cueId: string;
  command: VmixCommand;
  env: RowEnv;
  /** Inside a transport group: the icon only. */
  compact?: boolean;
  /** When the command goes out by the plan, from its cue's start (layout items: none). */
  offsetMs?: number;
}

interface ThumbButtonProps extends CommandButtonProps {
  /** What the image slot shows: the command's own picture, its input's, or the cached one. */
  picture: string;
}

/** A plain command button: row icon and name. */
const CommandButton = memo(function CommandButton({
  cueId,
  command,
  env,
  compact,
  offsetMs,
}: CommandButtonProps) {
  const { t } = useI18n();
  const { executor } = useExecution();
  // A tally change re-renders this button alone; what it draws besides the frame is kept.
  const input = useMemo(() => commandInput(command, env.mainInputs), [command, env.mainInputs]);
  const tooltip = useMemo(
    () => commandTooltip(command, input, t, offsetMs),
    [command, input, t, offsetMs],
  );
  const frame = useFrame(input);
  const look = useMissing(command, env, tooltip);
  const icon = compact ? command.multiTransportIcon || rowIcon(command.vmixCommand) : null;
  return (
    <FireButton
      className={`tl-cmd${compact ? ' compact' : ''}${look.className}`}
      data-testid="cmd-button"
      data-command-id={command.id}
      data-tally={frame}
      data-missing={look.missing ? 'true' : undefined}
      title={look.title}
      onClick={() => void executor.fire(command)}
      onContextMenu={(event) => menuAt(event, env, cueId, command)}
      onPointerEnter={
        // A transport group's buttons draw no picture: nothing to fetch for them.
        env.pictureOnHover && !compact ? () => env.pictureOnHover?.(command) : undefined
      }
    >
      {look.mark}
      {icon ?? buttonLabel(rowIcon(command.vmixCommand), command.name)}
    </FireButton>
  );
});

function menuAt(event: MouseEvent, env: RowEnv, cueId: string, command: VmixCommand) {
  event.preventDefault();
  event.stopPropagation();
  env.openMenu(cueId, command, event.clientX, event.clientY, 'command');
}

/** The ⏱ menu opens below its button, also when Enter pressed it (a click without a place). */
function measureMenuAt(event: MouseEvent, env: RowEnv, cueId: string, command: VmixCommand) {
  event.stopPropagation();
  const box = event.currentTarget.getBoundingClientRect();
  env.openMenu(cueId, command, box.left, box.bottom, 'measure');
}

/** A command with a picture: image, duration, quick actions and a short caption. */
const ThumbButton = memo(function ThumbButton({
  cueId,
  command,
  env,
  offsetMs,
  picture: image,
}: ThumbButtonProps) {
  const { t } = useI18n();
  const { executor } = useExecution();
  const input = commandInput(command, env.mainInputs);
  const frame = useFrame(input);
  // The picture that failed to load; a newer one (a refresh, the cache) is tried again.
  const [failed, setFailed] = useState<string | null>(null);
  const broken = failed === image;
  const durationMs =
    (command.savedDurationMs ?? 0) > 0
      ? (command.savedDurationMs ?? 0)
      : inputDurationMs(command, env.mainInputs);
  const quick = quickActionsFor(command, env.mainInputs);
  const look = useMissing(command, env, commandTooltip(command, input, t, offsetMs));
  const quickLabel = (fn: QuickAction) =>
    fn === 'PlayPause'
      ? t('timeline.caption.playPause')
      : fn === 'NextItem'
        ? t('timeline.caption.nextItem')
        : fn === 'PreviousItem'
          ? t('timeline.caption.previousItem')
          : fn;
  return (
    <div
      className={`tl-thumb size-${env.thumbSize}${look.className}`}
      data-testid="cmd-button"
      data-command-id={command.id}
      data-tally={frame}
      data-missing={look.missing ? 'true' : undefined}
      title={look.title}
      role="button"
      tabIndex={0}
      onClick={(event) => {
        releasePointerFocus(event);
        void executor.fire(command);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && !swallowKeyRepeat(event)) void executor.fire(command);
      }}
      onContextMenu={(event) => menuAt(event, env, cueId, command)}
    >
      <div className="tl-thumb-image">
        {/* A picture that fails to load is hidden; the placeholder stands for none at all. */}
        {!image ? (
          <span className="tl-thumb-placeholder">🖼️</span>
        ) : broken ? null : (
          <img src={image} alt="" draggable={false} onError={() => setFailed(image)} />
        )}
        {durationMs > 0 ? (
          <span className="tl-thumb-duration">{clockDuration(durationMs)}</span>
        ) : null}
      </div>
      {/* A key or click on a quick action is that action's alone: it never reaches the
          thumbnail, whose own command would go out with it. */}
      <div
        className="tl-thumb-actions"
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => event.stopPropagation()}
      >
        {command.vmixCommand === 'SelectIndex' && env.editMode ? (
          <button
            type="button"
            title={t('timeline.measureMenu')}
            onClick={(event) => measureMenuAt(event, env, cueId, command)}
          >
            ⏱
          </button>
        ) : null}
        {quick.map((fn) => (
          <FireButton
            key={fn}
            title={quickLabel(fn)}
            onClick={() => void executor.quickAction(fn, command)}
          >
            {QUICK_ICONS[fn]}
          </FireButton>
        ))}
      </div>
      <div className="tl-thumb-caption">
        {look.mark}
        {rowIcon(command.vmixCommand)} {thumbnailCaption(command, t)}
      </div>
    </div>
  );
});

/** A text-to-link command: its name as inline text. */
const TextLinkCommand = memo(function TextLinkCommand({ cueId, command, env }: CommandButtonProps) {
  const { t } = useI18n();
  const { executor } = useExecution();
  const frame = useFrame(commandInput(command, env.mainInputs));
  const look = useMissing(
    command,
    env,
    t('timeline.textLinkTooltip', { description: command.description }),
  );
  return (
    <FireButton
      className={`tl-textlink${look.className}`}
      data-testid="cmd-button"
      data-command-id={command.id}
      data-tally={frame}
      data-missing={look.missing ? 'true' : undefined}
      title={look.title}
      onClick={() => void executor.fire(command)}
      onContextMenu={(event) => menuAt(event, env, cueId, command)}
    >
      {look.mark}
      {command.name}
    </FireButton>
  );
});

/** Each command of a cue by its planned offset from the cue's start, as playback plans it. */
type Offsets = ReadonlyMap<VmixCommand, number>;

function Item({
  cueId,
  item,
  env,
  offsets,
}: {
  cueId: string;
  item: RowItem;
  env: RowEnv;
  offsets: Offsets;
}) {
  switch (item.kind) {
    case 'transport':
      return (
        <span className="tl-transport" data-testid="transport-group">
          {item.commands.map((command) => (
            <CommandButton
              key={command.id}
              cueId={cueId}
              command={command}
              env={env}
              offsetMs={offsets.get(command)}
              compact
            />
          ))}
        </span>
      );
    case 'label':
      return <span className="tl-caption">{item.command.name}</span>;
    case 'textlink':
      return <TextLinkCommand cueId={cueId} command={item.command} env={env} />;
    case 'command':
      return (
        <PictureCommand
          cueId={cueId}
          command={item.command}
          env={env}
          offsetMs={offsets.get(item.command)}
        />
      );
  }
}

/**
 * A command that shows a picture when it has one: stored on it, on its input, or cached for its
 * input (which may arrive later, from the prefetch). Without one, the plain button.
 */
function PictureCommand({ cueId, command, env, offsetMs }: CommandButtonProps) {
  const input = useMemo(() => commandInput(command, env.mainInputs), [command, env.mainInputs]);
  const picture = useCommandPicture(command, input);
  return env.showThumbnails && picture ? (
    <ThumbButton cueId={cueId} command={command} env={env} offsetMs={offsetMs} picture={picture} />
  ) : (
    <CommandButton cueId={cueId} command={command} env={env} offsetMs={offsetMs} />
  );
}

function ledWallEmoji(name: string): string {
  const match = /^\p{Extended_Pictographic}(\uFE0F|\u200D\p{Extended_Pictographic})*/u.exec(name);
  return match?.[0] ?? '💡';
}

function LedWallButtons({ commands }: { commands: readonly LetVizCommand[] }) {
  const { t } = useI18n();
  const { executor } = useExecution();
  return (
    <div className="tl-ledwall">
      {commands.map((command) =>
        command.command === 'LineBreak' ? (
          <div key={command.id} className="tl-break" />
        ) : command.command === 'TextLabel' ? (
          <span key={command.id} className="tl-caption">
            {command.name}
          </span>
        ) : (
          <FireButton
            key={command.id}
            className="tl-led"
            data-testid="ledwall-button"
            title={[
              command.name,
              command.description,
              t('timeline.api', { call: command.apiCall || command.command }),
            ].join('\n')}
            onClick={() => void executor.fire(command)}
          >
            {ledWallEmoji(command.name)}
          </FireButton>
        ),
      )}
    </div>
  );
}

/** A button for a command made on the fly (legacy fields, text links). */
function ExtraButton({
  id,
  label,
  command,
  inputNumber,
}: {
  id: string;
  label: string;
  command: ExecCommand;
  inputNumber: number | undefined;
}) {
  const { executor, tally } = useExecution();
  const frame = useTally(tally, inputNumber) ?? '';
  return (
    <FireButton
      className="tl-cmd"
      data-testid="cmd-button"
      data-command-id={id}
      data-tally={frame}
      title={`${command.vmixCommand ?? ''}\n${command.apiCall ?? ''}`}
      onClick={() => void executor.fire(command)}
    >
      {label}
    </FireButton>
  );
}

const LEGACY_ICONS: Record<string, string> = {
  CUT: '✂️',
  FADE: '🌅',
  WIPE: '🌊',
  PREVIEW: '👁️',
};

function TextLinks({ cue, env }: { cue: CueItem; env: RowEnv }) {
  const { t } = useI18n();
  const [addingNow, setAdding] = useState(false);
  // A form left open when the lock comes on closes with it.
  const adding = addingNow && env.editMode;
  const [text, setText] = useState('');
  const [choice, setChoice] = useState('');
  const links = cue.textLinks ?? [];
  const options = [
    ...env.mainInputs.map((input) => ({ id: `main:${input.key}`, input })),
    ...env.adsInputs.map((input) => ({ id: `ads:${input.key}`, input })),
  ];
  const chosen = options.find((option) => option.id === choice)?.input;
  const add = () => {
    if (!chosen || !text.trim()) return;
    const link: TextLink = {
      id: `textlink_${Date.now()}`,
      text: text.trim(),
      inputNumber: chosen.number,
      inputData: chosen,
    };
    env.updateCue({ ...cue, textLinks: [...links, link] });
    setAdding(false);
    setText('');
    setChoice('');
  };
  if (links.length === 0 && !env.editMode) return null;
  return (
    <div className="tl-section">
      {links.length > 0 || adding ? (
        <div className="tl-section-title">{t('timeline.textLinks')}</div>
      ) : null}
      {links.map((link) => (
        <span key={link.id} className="tl-linkitem">
          <ExtraButton
            id={link.id}
            label={`📝 ${link.text}`}
            command={textLinkCommand(link)}
            inputNumber={link.inputNumber}
          />
          {env.editMode ? (
            <button
              type="button"
              className="tl-icon"
              title={t('timeline.removeTextLink')}
              onClick={() =>
                env.updateCue({ ...cue, textLinks: links.filter((l) => l.id !== link.id) })
              }
            >
              🗑️
            </button>
          ) : null}
        </span>
      ))}
      {env.editMode && !adding ? (
        <button
          type="button"
          className="tl-icon"
          title={t('timeline.addTextLink')}
          data-testid="add-text-link"
          onClick={() => setAdding(true)}
        >
          ➕
        </button>
      ) : null}
      {adding ? (
        <span className="tl-linkform">
          <input
            value={text}
            placeholder={t('timeline.textLinkName')}
            onChange={(event) => setText(event.target.value)}
          />
          <select value={choice} onChange={(event) => setChoice(event.target.value)}>
            <option value="">{t('timeline.selectInput')}</option>
            {options.map(({ id, input }) => (
              <option key={id} value={id}>
                {`${input.number}: ${input.title} (${input.type})`}
              </option>
            ))}
          </select>
          <button type="button" disabled={!chosen || !text.trim()} onClick={add}>
            ✅
          </button>
          <button type="button" onClick={() => setAdding(false)}>
            ✕
          </button>
        </span>
      ) : null}
    </div>
  );
}

const NO_COMMANDS: readonly VmixCommand[] = [];

/** Everything below a row's Segment text: LED wall, commands, legacy button, text links. */
export const RowButtons = memo(function RowButtons({ cue, env }: { cue: CueItem; env: RowEnv }) {
  const { t } = useI18n();
  const commands = cue.vmixCommands ?? NO_COMMANDS;
  const leds = cue.letVizCommands ?? [];
  const rows = layoutCommands(commands);
  const { mainInputs, imageSeconds } = env;
  const offsets = useMemo<Offsets>(
    () =>
      new Map(
        plannedCommands(commands, {
          inputs: mainInputs,
          defaultImageDurationSec: imageSeconds,
        }).map(({ command, offsetMs }) => [command, offsetMs]),
      ),
    [commands, mainInputs, imageSeconds],
  );
  const legacy = legacyButton(cue, env.mainInputs, env.adsInputs);
  const hasLinks = (cue.textLinks ?? []).length > 0;
  const empty = commands.length === 0 && leds.length === 0 && legacy === null && !hasLinks;
  return (
    <div className="tl-buttons">
      {leds.length > 0 ? <LedWallButtons commands={leds} /> : null}
      {commands.length > 0
        ? rows.map((row, index) => (
            <div key={index} className={`tl-button-row${index > 0 ? ' after-break' : ''}`}>
              {row.map((item) => (
                <Item key={item.key} cueId={cue.id} item={item} env={env} offsets={offsets} />
              ))}
            </div>
          ))
        : null}
      {legacy ? (
        <div className="tl-section">
          <div className="tl-section-title">{t('timeline.legacy')}</div>
          <ExtraButton
            id={legacy.command.id ?? ''}
            label={`${LEGACY_ICONS[cue.vmix_effect.toUpperCase()] ?? '🎛️'} ${cue.vmix_effect}`}
            command={legacy.command}
            // The tally follows the main instance: an ads input has no frame of its own there.
            inputNumber={legacy.onAds ? undefined : legacy.input.number}
          />
        </div>
      ) : null}
      <TextLinks cue={cue} env={env} />
      {empty ? <div className="tl-none">{t('timeline.noTransport')}</div> : null}
    </div>
  );
});
