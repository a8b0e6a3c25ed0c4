// One cue of the timeline. Rows are memoised on plain props: a tally change reaches only the
// buttons (through their own subscription), a selection or arming only the rows it touches.
import { memo, useState, type DragEvent } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { CueItem } from '../../model/plan';
import type { PlaybackWait } from '../../playback/playbackApi';
import { isCueLength } from '../../plan/lengthRule';
import { FireButton } from '../../ui/FireButton';
import { cut } from './buttonText';
import { minutesSeconds } from '../../plan/cueLength';
import { CUE_DRAG_TYPE } from './dropRecords';
import { HeldCountdown } from './HeldCountdown';
import type { RowColours } from '../../ui/palette';
import { RowButtons, type RowEnv } from './RowButtons';

/** What rows ask of the view; one stable object for the whole table. */
export interface RowActions {
  select: (cue: CueItem) => void;
  arm: (cue: CueItem) => void;
  calculateLength: (cue: CueItem) => void;
  reorder: (from: number, to: number) => void;
  dropInput: (cueId: string, getData: (type: string) => string) => void;
}

export interface TimelineRowProps {
  cue: CueItem;
  index: number;
  start: string;
  end: string;
  colours: RowColours;
  selected: boolean;
  pending: boolean;
  playing: boolean;
  /** The playing cue is held by a pause. */
  paused?: boolean;
  armed: boolean;
  /** Milliseconds left while this cue plays, else null. */
  countdownMs: number | null;
  /** What playback waits for while this cue plays. */
  wait: PlaybackWait | null;
  /** How long this cue has run past its length, while it has. */
  overMs: number | null;
  env: RowEnv;
  actions: RowActions;
}

const hasType = (event: DragEvent, type: string) => event.dataTransfer.types.includes(type);

export const TimelineRow = memo(function TimelineRow({
  cue,
  index,
  start,
  end,
  colours,
  selected,
  pending,
  playing,
  paused = false,
  armed,
  countdownMs,
  wait,
  overMs,
  env,
  actions,
}: TimelineRowProps) {
  const { t } = useI18n();
  const [dragging, setDragging] = useState(false);
  const [dropTarget, setDropTarget] = useState(false);
  const [inputOver, setInputOver] = useState(false);
  const select = () => actions.select(cue);
  const hasCommands = (cue.vmixCommands ?? []).length > 0;
  // Under the show lock nothing is dragged or dropped here: without preventDefault the browser
  // refuses the drop, and the handlers ignore one that arrives anyway.
  const editable = env.editMode;
  const tvAudio = [
    cue.velmar_tv ? t('timeline.tv', { text: cue.velmar_tv }) : '',
    cue.notes ? t('timeline.audio', { text: cut(cue.notes) }) : '',
    cue.aufzeichnung ? t('timeline.rec', { text: cut(cue.aufzeichnung) }) : '',
  ].filter(Boolean);

  const className = [
    'tl-row',
    index % 2 === 1 ? 'alt' : '',
    selected ? 'selected' : '',
    dragging ? 'dragging' : '',
    dropTarget ? 'drop-target' : '',
    playing ? 'playing' : '',
    playing && paused ? 'paused' : '',
    pending ? 'pending' : '',
  ]
    .filter(Boolean)
    .join(' ');

  return (
    <tr
      className={className}
      data-testid="cue-row"
      data-cue-id={cue.id}
      data-selected={selected || undefined}
      data-pending={pending || undefined}
      data-playing={playing || undefined}
      data-paused={(playing && paused) || undefined}
      onDragOver={(event) => {
        if (!editable || !hasType(event, CUE_DRAG_TYPE)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'move';
        if (!dropTarget) setDropTarget(true);
      }}
      onDragLeave={() => setDropTarget(false)}
      onDrop={(event) => {
        setDropTarget(false);
        const from = event.dataTransfer.getData(CUE_DRAG_TYPE);
        if (!editable || from === '') return;
        event.preventDefault();
        const fromIndex = Number(from);
        if (Number.isInteger(fromIndex) && fromIndex !== index) actions.reorder(fromIndex, index);
      }}
    >
      <td className="tl-pos">
        <span className="tl-pos-number" onClick={select}>
          {playing ? (paused ? '⏸️' : '▶️') : cue.pos}
        </span>
        {editable ? (
          <span
            className="tl-handle"
            draggable
            title={t('timeline.dragToReorder')}
            data-testid="drag-handle"
            onDragStart={(event) => {
              event.dataTransfer.setData(CUE_DRAG_TYPE, String(index));
              event.dataTransfer.effectAllowed = 'move';
              setDragging(true);
            }}
            onDragEnd={() => setDragging(false)}
          >
            ⋮⋮
          </span>
        ) : (
          // Holds the handle's place, so the row does not shift when the lock comes on.
          <span className="tl-handle tl-handle-off" aria-hidden="true">
            ⋮⋮
          </span>
        )}
        <FireButton
          className={`tl-play${armed ? ' armed' : ''}`}
          data-testid="cue-play"
          data-armed={armed || undefined}
          disabled={pending}
          title={t('timeline.playFromHere')}
          onClick={() => actions.arm(cue)}
        >
          ▶
        </FireButton>
        {pending ? (
          <span
            className="tl-pending"
            data-testid="pending-badge"
            title={t('timeline.pendingTooltip', { module: cue._appendSource ?? '' })}
          >
            {t('timeline.pending')}
          </span>
        ) : null}
      </td>
      <td className="tl-time" onClick={select}>
        <div className="tl-times">
          {start}
          <br />
          {end}
        </div>
        {playing && countdownMs !== null ? (
          <>
            {countdownMs === 0 && wait ? (
              <HeldCountdown wait={wait} overMs={overMs} />
            ) : (
              <div
                className={`tl-countdown${paused ? ' stopped' : ''}`}
                data-testid="countdown"
                data-paused={paused || undefined}
              >
                {paused ? '⏸️' : '⏱️'} {minutesSeconds(countdownMs / 1000)}
              </div>
            )}
            {paused ? (
              <div className="tl-paused" data-testid="row-paused">
                {t('showStatus.paused')}
              </div>
            ) : null}
          </>
        ) : isCueLength(cue.laenge) ? (
          <div className="tl-length">({cue.laenge})</div>
        ) : (
          // A length from a file that no show has: counted as 0:00, here and in playback.
          <div
            className="tl-length tl-length-invalid"
            data-testid="length-invalid"
            title={t('validation.duration')}
          >
            ⚠️ ({cue.laenge})
          </div>
        )}
        {hasCommands && editable ? (
          <button
            type="button"
            className="tl-icon"
            data-testid="cue-length-calc"
            title={t('timeline.calculateLength')}
            onClick={(event) => {
              event.stopPropagation();
              actions.calculateLength(cue);
            }}
          >
            🧮
          </button>
        ) : null}
      </td>
      <td
        className="tl-grafik"
        style={{ background: colours.background, color: colours.color }}
        onClick={select}
      >
        {cue.live_grafik || t('timeline.cueFallback', { pos: cue.pos })}
      </td>
      <td
        className={`tl-segment${inputOver ? ' input-over' : ''}`}
        data-testid="segment-cell"
        onDragOver={(event) => {
          if (!editable || hasType(event, CUE_DRAG_TYPE)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = 'copy';
          if (!inputOver) setInputOver(true);
        }}
        onDragLeave={() => setInputOver(false)}
        onDrop={(event) => {
          setInputOver(false);
          if (hasType(event, CUE_DRAG_TYPE)) return; // the row takes it: a reorder
          if (!editable) return;
          event.preventDefault();
          event.stopPropagation();
          const data = event.dataTransfer;
          actions.dropInput(cue.id, (type) => data.getData(type));
        }}
      >
        {cue.beitrag ? <div className="tl-beitrag">{cue.beitrag}</div> : null}
        <RowButtons cue={cue} env={env} />
      </td>
      <td className="tl-location" onClick={select}>
        <div>{cue.sendeort}</div>
        {cue.technical_notes ? <div className="tl-muted">{cut(cue.technical_notes)}</div> : null}
      </td>
      <td className="tl-tv" onClick={select}>
        {tvAudio.length > 0 ? tvAudio.map((line) => <div key={line}>{line}</div>) : '-'}
      </td>
    </tr>
  );
});
