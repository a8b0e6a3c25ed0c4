import { useState, type DragEvent } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { VmixInput, VmixInstance, VmixListItem } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';
import {
  clockText,
  DRAG_TYPES,
  inputDragData,
  itemClock,
  itemDragData,
  lineId,
  stateIcons,
  typeIcon,
  type LineAction,
} from './browserRules';
import type { PanelPictures } from './usePanelPictures';

function setDragData(event: DragEvent, data: Record<string, unknown>) {
  const json = JSON.stringify(data);
  for (const type of DRAG_TYPES) event.dataTransfer.setData(type, json);
  event.dataTransfer.effectAllowed = 'copy';
}

export interface LineProps {
  input: VmixInput;
  instance: VmixInstance;
  /** "program", "preview" or "" (main inputs only). */
  tally: string;
  selected: boolean;
  previewed: boolean;
  hovered: boolean;
  showPictures: boolean;
  pictures: PanelPictures;
  itemPictures: Record<number, string>;
  /** An item's length as the thumbnail server measured it. */
  learnedMs: (index: number) => number | undefined;
  onHover: (id: string | null) => void;
  onAction: (action: LineAction, input: VmixInput, instance: VmixInstance) => void;
}

/** One input: icon, title, number, state, length, picture, ✂️ and 🔄; list items below. */
export function InputLine(props: LineProps) {
  const { input, instance, pictures, showPictures } = props;
  const { t } = useI18n();
  const [dragging, setDragging] = useState(false);
  const id = lineId(instance, input.number);
  const picture = showPictures ? pictures.picture(input, instance) : undefined;
  const failed = pictures.failed(instance, input.number);
  const isList = (input.type ?? '').toLowerCase() === 'videolist';
  const title = input.title || t('inputBrowser.untitled');
  const target = instance === 'ads' ? 'ADS' : 'MAIN';
  const classes = [
    'ib-line',
    props.tally,
    props.selected ? 'selected' : '',
    props.previewed ? 'previewed' : '',
    props.hovered ? 'hovered' : '',
    dragging ? 'dragging' : '',
  ].filter(Boolean);
  return (
    <li className="ib-entry">
      <div
        className={classes.join(' ')}
        data-testid="ib-line"
        data-line-id={id}
        data-number={input.number}
        ref={pictures.observe(id)}
        draggable
        title={`${title}\n${t('inputBrowser.dragHint', { target })}`}
        onClick={() => props.onAction('preview', input, instance)}
        onMouseEnter={() => props.onHover(id)}
        onMouseLeave={() => props.onHover(null)}
        onDragStart={(event) => {
          setDragging(true);
          setDragData(event, inputDragData(input, instance, picture));
        }}
        onDragEnd={() => setDragging(false)}
      >
        {showPictures ? (
          <span className="ib-picture">
            {picture && !failed ? (
              <img
                src={picture}
                alt=""
                data-testid="ib-picture"
                onError={() => pictures.markFailed(instance, input.number)}
              />
            ) : failed ? (
              <span data-testid="ib-picture-failed">❌</span>
            ) : pictures.loading(instance, input.number) ? (
              <span className="ib-spinner" aria-busy="true" />
            ) : null}
          </span>
        ) : null}
        <span className="ib-text">
          <span className="ib-head">
            <span className="ib-icon">{typeIcon(input.type)}</span>
            <span className="ib-title input-title">{title}</span>
            <span className="ib-number">
              {instance === 'ads' ? 'A' : ''}
              {input.number}
            </span>
          </span>
          <span className="ib-meta">
            <span className="ib-states">{stateIcons(input).join('')}</span>
            {input.duration > 0 ? (
              <span className="ib-duration">⏱️ {clockText(input.duration)}</span>
            ) : null}
          </span>
        </span>
        <span className="ib-btns">
          <button
            type="button"
            className="ib-btn"
            data-testid="ib-cut"
            title={t('inputBrowser.cutTooltip')}
            onClick={(event) => {
              event.stopPropagation();
              props.onAction('cut', input, instance);
            }}
          >
            ✂️
          </button>
          <button
            type="button"
            className="ib-btn"
            data-testid="ib-restart"
            title={t(isList ? 'inputBrowser.restartListTooltip' : 'inputBrowser.restartTooltip')}
            onClick={(event) => {
              event.stopPropagation();
              props.onAction('restart', input, instance);
            }}
          >
            🔄
          </button>
        </span>
      </div>
      {isList && input.items && input.items.length > 0 ? (
        <ol className="ib-items">
          {input.items.map((item) => (
            <ListItem
              key={item.index}
              input={input}
              item={item}
              instance={instance}
              picture={props.itemPictures[item.index]}
              learnedMs={props.learnedMs(item.index)}
              inputPicture={picture}
            />
          ))}
        </ol>
      ) : null}
    </li>
  );
}

function ListItem({
  input,
  item,
  instance,
  picture,
  learnedMs,
  inputPicture,
}: {
  input: VmixInput;
  item: VmixListItem;
  instance: VmixInstance;
  picture: string | undefined;
  learnedMs: number | undefined;
  inputPicture: string | undefined;
}) {
  const { t } = useI18n();
  const shown = safePicture(picture);
  const ms = Number(item.duration) > 0 ? Number(item.duration) : (learnedMs ?? 0);
  return (
    <li
      className="ib-item"
      data-testid="ib-item"
      draggable
      title={t('inputBrowser.itemDragHint', { index: item.index, name: item.name })}
      onDragStart={(event) =>
        setDragData(
          event,
          itemDragData(input, item, instance, { item: shown, input: inputPicture, learnedMs }),
        )
      }
    >
      {shown ? <img src={shown} alt="" className="ib-item-picture" /> : null}
      <span className="ib-item-index">{item.index}</span>
      {ms > 0 ? <span className="ib-item-duration">{itemClock(ms)}</span> : null}
      <span className="ib-item-name">{item.name}</span>
      {item.selected ? <span className="ib-item-selected">✓</span> : null}
    </li>
  );
}
