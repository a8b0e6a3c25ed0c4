import { useId, type ReactNode } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { CueItem, CueOverlay } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { canonicalCueLength } from '../../plan/lengthRule';
import { OVERLAY_CHANNELS } from '../../plan/showOverlays';
import { findInput } from '../../plan/cueLength';
import { paletteName, themeColours } from '../../ui/palette';
import { ValidatedField } from '../validation/ValidatedField';
import { cueDurationRule } from '../validation/validation';
import { nextOverlayChannel } from './editorRules';

const CHANNELS = Array.from({ length: OVERLAY_CHANNELS }, (_, i) => i + 1);

export interface BasicDataTabProps {
  cue: CueItem;
  /** The effective configuration: the column caption. */
  config: Config;
  dark: boolean;
  inputs: readonly VmixInput[];
  onChange: (patch: Partial<CueItem>) => void;
  /** 🧮: the length from the commands. */
  onCalculateLength: () => void;
  /** Counts the lengths 🧮 wrote, so the field forgets what it said about the typed one. */
  calculations: number;
  /** Under the show lock every field is shown and none can be changed. */
  readOnly?: boolean;
}

/**
 * The editorial fields of the cue. They sit in one fieldset: disabled, it disables every field
 * and button inside, also those added later.
 */
export function BasicDataTab({
  cue,
  config,
  dark,
  inputs,
  onChange,
  onCalculateLength,
  calculations,
  readOnly = false,
}: BasicDataTabProps) {
  const { t } = useI18n();
  const column = config.live_grafik_column_name || t('timeline.liveGrafik');
  const overlays = cue.cueOverlays ?? [];
  const setOverlays = (cueOverlays: CueOverlay[]) => onChange({ cueOverlays });

  return (
    <fieldset className="ce-basic" data-testid="ce-basic" disabled={readOnly}>
      <div className="ce-row">
        <div className="ce-duration">
          <ValidatedField
            key={calculations}
            label={t('cueeditor.durationLabel')}
            value={cue.laenge ?? ''}
            onChange={(laenge) => onChange({ laenge, manualDuration: true })}
            rule={cueDurationRule}
            normalize={canonicalCueLength}
            placeholder={t('cueeditor.durationPlaceholder')}
            validateOnChange={false}
            testId="ce-duration"
          />
          <button
            type="button"
            className="btn ce-calc"
            data-testid="ce-calc"
            title={t('cueeditor.autoDurationTooltip')}
            aria-label={t('cueeditor.autoDurationTooltip')}
            onClick={onCalculateLength}
          >
            🧮
          </button>
        </div>
        <Field label={t('cueeditor.positionLabel')} hint={t('cueeditor.positionReadonly')}>
          {(id) => <input id={id} readOnly value={cue.pos} data-testid="ce-position" />}
        </Field>
      </div>

      <Field
        label={
          <>
            {column}
            <span className="ce-caption-note">{t('cueeditor.columnHint')}</span>
          </>
        }
      >
        {(id) => (
          <textarea
            id={id}
            rows={2}
            value={cue.live_grafik ?? ''}
            placeholder={t('cueeditor.liveGrafikPlaceholder')}
            data-testid="ce-live-grafik"
            onChange={(e) => onChange({ live_grafik: e.target.value })}
          />
        )}
      </Field>

      <div className="field">
        <span className="field-label">{t('cueeditor.colorLabel')}</span>
        <ColourSwatches
          value={cue.live_grafik_color ?? ''}
          dark={dark}
          onChange={(live_grafik_color) => onChange({ live_grafik_color })}
        />
        <p className="hint">{t('cueeditor.colorHint')}</p>
      </div>

      <Field label={t('cueeditor.segmentLabel')}>
        {(id) => (
          <textarea
            id={id}
            rows={2}
            value={cue.beitrag ?? ''}
            data-testid="ce-beitrag"
            onChange={(e) => onChange({ beitrag: e.target.value })}
          />
        )}
      </Field>

      <Field label={t('cueeditor.locationLabel')}>
        {(id) => (
          <input
            id={id}
            type="text"
            value={cue.sendeort ?? ''}
            placeholder={t('cueeditor.locationPlaceholder')}
            data-testid="ce-sendeort"
            onChange={(e) => onChange({ sendeort: e.target.value })}
          />
        )}
      </Field>

      <div className="field ce-overlays" data-testid="ce-overlays">
        <span className="field-label">{t('cueeditor.cueOverlays')}</span>
        {overlays.map((overlay, index) => {
          const input = findInput(inputs, overlay.inputKey);
          return (
            <div className="ce-overlay" key={index} data-testid="ce-overlay">
              <select
                aria-label={t('cueeditor.cueOverlays')}
                value={overlay.channel}
                data-testid="ce-overlay-channel"
                onChange={(e) =>
                  setOverlays(
                    overlays.map((o, i) =>
                      i === index ? { channel: Number(e.target.value), inputKey: '' } : o,
                    ),
                  )
                }
              >
                {CHANNELS.map((channel) => (
                  <option key={channel} value={channel}>
                    {t('cueeditor.channel', { number: channel })}
                  </option>
                ))}
              </select>
              {overlay.inputKey ? (
                <span className="ce-overlay-input">{input?.title ?? overlay.inputKey}</span>
              ) : null}
              <button
                type="button"
                className="icon-btn"
                title={t('cueeditor.removeOverlay')}
                aria-label={t('cueeditor.removeOverlay')}
                data-testid="ce-overlay-remove"
                onClick={() => setOverlays(overlays.filter((_, i) => i !== index))}
              >
                ×
              </button>
            </div>
          );
        })}
        <div>
          <button
            type="button"
            className="btn small"
            data-testid="ce-overlay-add"
            onClick={() =>
              setOverlays([...overlays, { channel: nextOverlayChannel(overlays), inputKey: '' }])
            }
          >
            {t('cueeditor.addOverlay')}
          </button>
        </div>
        <p className="hint">{t('cueeditor.overlayHint')}</p>
      </div>

      <Field label={t('cueeditor.technicalNotes')} hint={t('cueeditor.technicalNotesHint')}>
        {(id) => (
          <textarea
            id={id}
            rows={2}
            value={cue.technical_notes ?? ''}
            data-testid="ce-technical-notes"
            onChange={(e) => onChange({ technical_notes: e.target.value })}
          />
        )}
      </Field>

      <fieldset className="ce-tv-audio">
        <legend>{t('cueeditor.tvAudio')}</legend>
        <p className="hint">{t('cueeditor.tvAudioNote')}</p>
        <Field label={t('cueeditor.tvInfo')} hint={t('cueeditor.tvHint')}>
          {(id) => (
            <input
              id={id}
              type="text"
              value={cue.velmar_tv ?? ''}
              placeholder={t('cueeditor.tvPlaceholder')}
              data-testid="ce-velmar-tv"
              onChange={(e) => onChange({ velmar_tv: e.target.value })}
            />
          )}
        </Field>
        <Field label={t('cueeditor.audioInfo')} hint={t('cueeditor.audioHint')}>
          {(id) => (
            <textarea
              id={id}
              rows={3}
              value={cue.notes ?? ''}
              placeholder={t('cueeditor.audioPlaceholder')}
              data-testid="ce-notes"
              onChange={(e) => onChange({ notes: e.target.value })}
            />
          )}
        </Field>
      </fieldset>
    </fieldset>
  );
}

function Field({
  label,
  hint,
  children,
}: {
  label: ReactNode;
  hint?: string;
  children: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="field">
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      {children(id)}
      {hint ? <p className="hint">{hint}</p> : null}
    </div>
  );
}

/** "No Color" and the theme's colours; the chosen one is framed. */
function ColourSwatches({
  value,
  dark,
  onChange,
}: {
  value: string;
  dark: boolean;
  onChange: (name: string) => void;
}) {
  const { t } = useI18n();
  // A stored alias ("Blue") or the other theme's name of the contrast entry frames its swatch.
  const chosen = paletteName(value);
  return (
    <div className="ce-swatches" role="group" aria-label={t('cueeditor.colorLabel')}>
      <button
        type="button"
        className="ce-swatch ce-swatch-none"
        aria-pressed={chosen === 'Standard'}
        data-testid="ce-swatch"
        data-colour=""
        onClick={() => onChange('')}
      >
        {t('cueeditor.noColor')}
      </button>
      {themeColours(dark).map(({ name, colours }) => (
        <button
          key={name}
          type="button"
          className="ce-swatch"
          title={name}
          aria-label={name}
          aria-pressed={chosen === paletteName(name)}
          data-testid="ce-swatch"
          data-colour={name}
          style={{ background: colours.background, color: colours.color }}
          onClick={() => onChange(name)}
        />
      ))}
    </div>
  );
}
