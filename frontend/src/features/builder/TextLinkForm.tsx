import { useId, useState, type KeyboardEvent } from 'react';
import { categoryKey, optionLabel, type CatalogEntry } from '../../catalog/functions';
import { findInputOption, inputValue } from '../../catalog/inputKinds';
import { useI18n } from '../../i18n/I18n';
import { BuilderInputField } from './BuilderInputs';
import type { BuilderEnv } from './types';
import {
  buildTextLink,
  effectNeedsInput,
  overlayEffectCaption,
  TEXT_LINK_EFFECTS,
} from './textLinkRules';

/** The "Text to Link" tab: a piece of text in the timeline that fires one effect. */
export function TextLinkForm({
  env,
  entries,
}: {
  env: BuilderEnv;
  entries: readonly CatalogEntry[];
}) {
  const { t } = useI18n();
  const ids = { text: useId(), effect: useId() };
  const [text, setText] = useState('');
  const [effect, setEffect] = useState('');
  const [inputOption, setInputOption] = useState('');
  const { mainInputs, adsInputs } = env;

  const needsInput = effect !== '' && effectNeedsInput(effect);
  const input = findInputOption(inputOption, mainInputs, adsInputs)?.input;
  const ready = text.trim() !== '' && effect !== '' && (!needsInput || !!input);

  const label = (id: string) => {
    const overlay = overlayEffectCaption(id);
    if (overlay) return t(overlay.key, { n: overlay.n });
    const entry = entries.find((e) => e.id === id);
    return entry ? optionLabel(entry) : id;
  };

  const create = () => {
    if (!ready) return;
    const value = input ? inputValue(input) : '';
    // The input must still be one vMix reported; the lists may have changed since it was chosen.
    if (
      needsInput &&
      !(input?.key && [...mainInputs, ...adsInputs].some((i) => i.key === input.key))
    ) {
      env.notify(t('vmix.inputNotFound', { input: value }), 'error', 3000, 'right');
      return;
    }
    const command = buildTextLink(text, effect, needsInput ? input : undefined, env.now());
    env.notify(
      t('vmixBuilder.textLink.created', {
        text: command.name,
        effect,
        input: needsInput && input ? input.title : '—',
      }),
      'success',
      4000,
      'right',
    );
    setText('');
    setEffect('');
    setInputOption('');
    env.onCommandCreate(command);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.target instanceof HTMLButtonElement) return;
    e.preventDefault();
    create();
  };

  return (
    <div className="builder-textlink" onKeyDown={onKeyDown}>
      <p className="hint">{t('vmixBuilder.textLink.hint')}</p>
      <div className="field">
        <label className="field-label" htmlFor={ids.text}>
          {t('vmixBuilder.textLink.text')}
        </label>
        <input
          id={ids.text}
          type="text"
          data-testid="textlink-text"
          placeholder={t('vmixBuilder.textLink.textPlaceholder')}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </div>
      <div className="field">
        <label className="field-label" htmlFor={ids.effect}>
          {t('vmixBuilder.textLink.effect')}
        </label>
        <select
          id={ids.effect}
          data-testid="textlink-effect"
          value={effect}
          onChange={(e) => {
            setEffect(e.target.value);
            setInputOption('');
          }}
        >
          <option value="" disabled>
            {t('vmixBuilder.textLink.effectPlaceholder')}
          </option>
          {TEXT_LINK_EFFECTS.map((group) => (
            <optgroup key={group.category} label={t(categoryKey(group.category))}>
              {group.ids.map((id) => (
                <option key={id} value={id}>
                  {label(id)}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </div>
      <BuilderInputField
        testId="textlink-input"
        main={mainInputs}
        ads={adsInputs}
        listOnly={false}
        disabled={effect !== '' && !needsInput}
        mock={env.mock.main || env.mock.ads}
        value={inputOption}
        onChange={setInputOption}
      />
      <section className="builder-preview" data-testid="textlink-preview">
        <h3>{t('vmixBuilder.preview.title')}</h3>
        {effect ? (
          <p className="mono">
            {effect} → {needsInput ? (input?.key ?? '…') : t('vmixBuilder.textLink.direct')}
          </p>
        ) : null}
        {ready ? null : <p className="builder-warning">{t('vmixBuilder.textLink.incomplete')}</p>}
      </section>
      <div className="builder-actions">
        <button
          type="button"
          className="btn primary"
          data-testid="textlink-create"
          disabled={!ready}
          onClick={create}
        >
          {t('vmixBuilder.textLink.create')}
        </button>
      </div>
    </div>
  );
}
