import { useEffect, useId, useState } from 'react';
import { offeredInputs } from '../../catalog/inputKinds';
import { InputOptions } from '../../ui/InputOptions';
import { useI18n } from '../../i18n/I18n';
import type { VmixInput } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';

/**
 * The input field: main, then ads, grouped by kind; video lists only for the list entries.
 * Disabled for entries that act on no input.
 */
export function BuilderInputField({
  main,
  ads,
  listOnly,
  disabled,
  mock,
  value,
  onChange,
  testId,
}: {
  main: readonly VmixInput[];
  ads: readonly VmixInput[];
  listOnly: boolean;
  disabled: boolean;
  mock: boolean;
  value: string;
  onChange: (value: string) => void;
  testId: string;
}) {
  const { t, td } = useI18n();
  const id = useId();
  const offeredMain = offeredInputs(main, listOnly);
  const offeredAds = offeredInputs(ads, listOnly);
  let placeholder = t('vmixBuilder.selectInputPlaceholder');
  if (main.length + ads.length === 0)
    placeholder = `${t('vmixBuilder.noInputs')}${mock ? ` ${t('vmixBuilder.checkMockFile')}` : ''}`;
  else if (offeredMain.length + offeredAds.length === 0)
    placeholder = `⚠️ ${td('vmixBuilder.noPlaylistInputs', 'Keine Playlist-Inputs in vMix gefunden')}`;
  return (
    <div className="field">
      <label className="field-label" htmlFor={id}>
        {t('vmixBuilder.selectInput')}
      </label>
      <select
        id={id}
        data-testid={testId}
        disabled={disabled}
        value={disabled ? '' : value}
        onChange={(e) => onChange(e.target.value)}
      >
        <option value="" disabled>
          {disabled ? t('vmixBuilder.noInputRequired') : placeholder}
        </option>
        {disabled ? null : <InputOptions main={offeredMain} ads={offeredAds} />}
      </select>
    </div>
  );
}

/** A 0-100 % slider with its value beside it. */
export function PercentSlider({
  id,
  value,
  onChange,
  testId,
}: {
  id: string;
  value: string | number;
  onChange: (value: string) => void;
  testId?: string;
}) {
  return (
    <div className="builder-row">
      <input
        id={id}
        type="range"
        min={0}
        max={100}
        value={value}
        data-testid={testId}
        onChange={(e) => onChange(e.target.value)}
      />
      <span className="builder-value">{value} %</span>
    </div>
  );
}

/** The picture of an input while it loads: ⏳, then the image, or 📷 when there is none. */
export type Thumb = { state: 'loading' } | { state: 'done'; url: string | undefined };

/** Loads the chosen input's picture; a change of input drops a late answer for the one before. */
export function useInputThumbnail(
  input: VmixInput | undefined,
  isAds: boolean,
  ensure: (input: VmixInput, isAds: boolean) => Promise<string | undefined>,
): Thumb | undefined {
  const [loaded, setLoaded] = useState<{ for: VmixInput; url: string | undefined }>();
  useEffect(() => {
    if (!input) return;
    let current = true;
    void ensure(input, isAds)
      .catch(() => undefined)
      .then((url) => {
        if (current) setLoaded({ for: input, url });
      });
    return () => {
      current = false;
    };
  }, [input, isAds, ensure]);
  if (!input) return undefined;
  return loaded?.for === input ? { state: 'done', url: loaded.url } : { state: 'loading' };
}

/** What the operator checks before making the button: picture, key, number, type, state. */
export function InputDetails({
  input,
  thumb,
  mock,
}: {
  input: VmixInput;
  thumb: Thumb | undefined;
  mock: boolean;
}) {
  const { t } = useI18n();
  const url = thumb?.state === 'done' ? safePicture(thumb.url) : undefined;
  return (
    <div className="builder-details" data-testid="builder-input-details">
      <div className="builder-thumb">
        {url ? (
          <img src={url} alt="" />
        ) : (
          <span
            role="img"
            aria-label={
              thumb?.state === 'done'
                ? t('vmixBuilder.details.noPicture')
                : t('vmixBuilder.details.loading')
            }
          >
            {thumb?.state === 'done' ? '📷' : '⏳'}
          </span>
        )}
      </div>
      <dl>
        <dt>{t('vmixBuilder.details.key')}</dt>
        <dd className="mono">{input.key}</dd>
        <dt>{t('vmixBuilder.details.number')}</dt>
        <dd>{input.number}</dd>
        <dt>{t('vmixBuilder.details.type')}</dt>
        <dd>{input.type}</dd>
        <dt>{t('vmixBuilder.details.state')}</dt>
        <dd>{input.state}</dd>
      </dl>
      {mock ? <span className="builder-mock">🎭 MOCK</span> : null}
    </div>
  );
}
