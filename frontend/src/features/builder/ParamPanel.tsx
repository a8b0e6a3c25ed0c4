import { useId, type ReactNode } from 'react';
import { AUDIO_BUSES, functionEmoji, TRANSITIONS, transitionName } from '../../catalog/functions';
import { useI18n } from '../../i18n/I18n';
import type { VmixInput } from '../../model/vmix';
import { VMIX_CATEGORIES } from '../showTools/categories';
import { listItemOption } from '../../plan/commandEdits';
import { PercentSlider } from './BuilderInputs';
import { BODY_METHODS, DURATION_TRANSITIONS, HTTP_METHODS, type Params } from './builderRules';

const LAYERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
const CATEGORY_VALUES = [...VMIX_CATEGORIES.map((c) => c.id), 'Search'];

/** The entries that have a panel of parameter controls. */
export function hasParamPanel(id: string): boolean {
  return DURATION_TRANSITIONS.has(id) || PANEL_ENTRIES.has(id);
}

const PANEL_ENTRIES = new Set([
  'SetVolume',
  'SetVolumeFade',
  'AudioBusOn',
  'AudioBusOff',
  'SetText',
  'SetImage',
  'SetCountdown',
  'ChangeCountdown',
  'AdjustCountdown',
  'HTTPRequest',
  'SelectVideoList',
  'SelectIndex',
  'SelectPlayList',
  'SelectCategory',
  'LayerOn',
  'LayerOff',
]);

const transitionOption = (id: string) => (
  <option key={id} value={id}>
    {`${functionEmoji(id) ?? ''} ${transitionName(id)}`}
  </option>
);

/** The parameter controls of an entry; each shows the value that is stored if left alone. */
export function ParamPanel({
  id,
  params,
  input,
  onChange,
}: {
  id: string;
  /** What the controls show (defaults with the entered values). */
  params: Params;
  input: VmixInput | undefined;
  onChange: (key: string, value: string) => void;
}) {
  const { t } = useI18n();
  const base = useId();
  if (!hasParamPanel(id)) return null;
  const value = (key: string) => params[key] ?? '';
  const bind = (key: string) => ({
    id: `${base}-${key}`,
    value: value(key),
    'data-testid': `param-${key}`,
    onChange: (e: { target: { value: string } }) => onChange(key, e.target.value),
  });

  const field = (key: string, label: string, control: ReactNode, hint?: string) => (
    <div className="field" key={key}>
      <label className="field-label" htmlFor={`${base}-${key}`}>
        {label}
      </label>
      {control}
      {hint ? <p className="hint">{hint}</p> : null}
    </div>
  );
  const slider = (key: string, label: string) =>
    field(
      key,
      label,
      <PercentSlider
        id={`${base}-${key}`}
        value={value(key)}
        testId={`param-${key}`}
        onChange={(v) => onChange(key, v)}
      />,
    );
  const busSelect = (key: string, label: string) =>
    field(
      key,
      label,
      <select {...bind(key)}>
        {AUDIO_BUSES.map((b) => (
          <option key={b.id} value={b.id}>
            {b.label}
          </option>
        ))}
      </select>,
    );

  let controls: ReactNode;
  if (DURATION_TRANSITIONS.has(id)) {
    controls = field(
      'Duration',
      t('vmixBuilder.params.duration'),
      <input type="number" min={0} max={10000} placeholder="1000" {...bind('Duration')} />,
      t('vmixBuilder.params.durationHint'),
    );
  } else {
    switch (id) {
      case 'SetVolume':
        controls = slider('Value', t('vmixBuilder.params.volume'));
        break;
      case 'SetVolumeFade':
        controls = (
          <>
            {slider('Value', t('vmixBuilder.params.volume'))}
            {field(
              'Duration',
              t('vmixBuilder.params.fadeDuration'),
              <input type="number" min={100} max={10000} step={100} {...bind('Duration')} />,
            )}
          </>
        );
        break;
      case 'AudioBusOn':
      case 'AudioBusOff':
        controls = busSelect('Value', t('vmixBuilder.params.bus'));
        break;
      case 'SetText':
      case 'SetImage': {
        // A title's own text fields to choose from; any other name can still be typed.
        const fields = id === 'SetText' ? (input?.textFields ?? []) : [];
        const listId = `${base}-fields`;
        controls = (
          <>
            {field(
              'SelectedName',
              t('vmixBuilder.params.fieldName'),
              <>
                <input
                  type="text"
                  placeholder={fields[0]?.name ?? 'Headline.Text'}
                  list={fields.length > 0 ? listId : undefined}
                  autoComplete="off"
                  {...bind('SelectedName')}
                />
                {fields.length > 0 ? (
                  <datalist id={listId} data-testid="param-SelectedName-fields">
                    {fields.map((f) => (
                      <option key={f.name} value={f.name}>
                        {f.value}
                      </option>
                    ))}
                  </datalist>
                ) : null}
              </>,
              t('vmixBuilder.params.fieldNameHint'),
            )}
            {id === 'SetText'
              ? field(
                  'Value',
                  t('vmixBuilder.params.text'),
                  <input
                    type="text"
                    placeholder={t('vmixBuilder.params.textPlaceholder')}
                    {...bind('Value')}
                  />,
                )
              : field(
                  'Value',
                  t('vmixBuilder.params.image'),
                  <input type="text" placeholder="C:\Graphics\logo.png" {...bind('Value')} />,
                )}
          </>
        );
        break;
      }
      case 'SetCountdown':
      case 'ChangeCountdown':
        controls = field(
          'Value',
          t('vmixBuilder.params.countdown'),
          <input type="text" placeholder="00:05:00" {...bind('Value')} />,
          t('vmixBuilder.params.countdownHint'),
        );
        break;
      case 'AdjustCountdown':
        controls = field(
          'Value',
          t('vmixBuilder.params.seconds'),
          <input type="number" placeholder="30" {...bind('Value')} />,
          t('vmixBuilder.params.secondsHint'),
        );
        break;
      case 'HTTPRequest':
        controls = (
          <>
            {field(
              'Url',
              t('vmixBuilder.params.url'),
              <input type="url" placeholder="https://" {...bind('Url')} />,
              t('vmixBuilder.params.urlHint'),
            )}
            {field(
              'Method',
              t('vmixBuilder.params.method'),
              <select {...bind('Method')}>
                {HTTP_METHODS.map((m) => (
                  <option key={m} value={m}>
                    {m}
                  </option>
                ))}
              </select>,
            )}
            {BODY_METHODS.has(value('Method'))
              ? [
                  field(
                    'Body',
                    t('vmixBuilder.params.body'),
                    <textarea rows={4} {...bind('Body')} />,
                  ),
                  field(
                    'ContentType',
                    t('vmixBuilder.params.contentType'),
                    <input type="text" {...bind('ContentType')} />,
                  ),
                ]
              : null}
          </>
        );
        break;
      case 'SelectVideoList':
        controls = field(
          'Transition',
          t('vmixBuilder.params.transition'),
          <select {...bind('Transition')}>{TRANSITIONS.map(transitionOption)}</select>,
        );
        break;
      case 'SelectIndex': {
        const items = input?.items ?? [];
        controls = (
          <>
            {field(
              'Value',
              t('vmixBuilder.params.listItem'),
              items.length > 0 ? (
                <select {...bind('Value')}>
                  {items.map((item) => (
                    <option key={item.index} value={String(item.index)}>
                      {listItemOption(item)}
                    </option>
                  ))}
                </select>
              ) : (
                <input type="number" min={1} max={999} placeholder="1" {...bind('Value')} />
              ),
            )}
            {field(
              'Transition',
              t('vmixBuilder.params.transition'),
              <select {...bind('Transition')}>
                <option value="">{t('vmixBuilder.params.noTransition')}</option>
                {TRANSITIONS.map(transitionOption)}
              </select>,
              t('vmixBuilder.params.transitionHint'),
            )}
          </>
        );
        break;
      }
      case 'SelectPlayList':
        controls = field(
          'Value',
          t('vmixBuilder.params.playlist'),
          <input type="text" {...bind('Value')} />,
          t('vmixBuilder.params.playlistHint'),
        );
        break;
      case 'SelectCategory':
        controls = field(
          'Value',
          t('vmixBuilder.params.category'),
          <select {...bind('Value')}>
            {CATEGORY_VALUES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>,
        );
        break;
      case 'LayerOn':
      case 'LayerOff':
        controls = field(
          'Value',
          t('vmixBuilder.params.layer'),
          <select {...bind('Value')}>
            {LAYERS.map((n) => (
              <option key={n} value={String(n)}>
                {n}
              </option>
            ))}
          </select>,
        );
        break;
    }
  }

  return (
    <fieldset className="builder-section" data-testid="builder-params">
      <legend>{t('vmixBuilder.params.title')}</legend>
      {controls}
    </fieldset>
  );
}
