import { useId, useState, type KeyboardEvent } from 'react';
import {
  AUDIO_BUSES,
  categoryKey,
  VIDEO_LIST_FUNCTIONS,
  type CatalogEntry,
} from '../../catalog/functions';
import { findInputOption, inputValue } from '../../catalog/inputKinds';
import { useI18n } from '../../i18n/I18n';
import type { VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { errorText } from '../../ui/services';
import { BuilderInputField, InputDetails, PercentSlider, useInputThumbnail } from './BuilderInputs';
import {
  apiCallFor,
  audioDefaults,
  buildCommand,
  buildLayoutItem,
  buildTransportGroup,
  canCreate,
  entryName,
  hasAudioOptions,
  initialParams,
  listItemName,
  onInputChosen,
  refusal,
  shownParams,
  storedParams,
  type AudioOptions,
  type Params,
} from './builderRules';
import type { BuilderEnv } from './types';
import { FunctionPicker } from './FunctionPicker';
import { ParamPanel } from './ParamPanel';

// Dictionary keys of the transport group's labels.
const TRANSPORT_LABELS: Record<string, string> = {
  PreviewInput: 'preview',
  Cut: 'cut',
  Restart: 'restart',
  NextItem: 'next',
  PreviousItem: 'previous',
  Play: 'play',
  Pause: 'pause',
};

const CREATE_LABELS: Record<string, string> = {
  TextLabel: 'vmixBuilder.createTextLabel',
  LineBreak: 'vmixBuilder.createLineBreak',
  MultiTransport: 'vmixBuilder.createTransport',
};

/** Enter in these creates nothing: a text area takes a new line, a button presses itself. */
const keepsEnter = (target: EventTarget) =>
  target instanceof HTMLTextAreaElement ||
  target instanceof HTMLButtonElement ||
  (target instanceof HTMLElement && target.getAttribute('role') === 'combobox');

/** The "vMix Command" tab: an entry, its input and parameters, the button's name, the preview. */
export function CommandForm({
  env,
  entries,
}: {
  env: BuilderEnv;
  entries: readonly CatalogEntry[];
}) {
  const { t } = useI18n();
  const { config, mainInputs, adsInputs } = env;
  const ids = { name: useId(), volume: useId(), fade: useId(), bus: useId() };
  const [entryId, setEntryId] = useState<string | null>(null);
  const [inputOption, setInputOption] = useState('');
  const [params, setParams] = useState<Params>({});
  const [name, setName] = useState('');
  const [audio, setAudio] = useState<AudioOptions>(() => audioDefaults(config));
  const [busy, setBusy] = useState(false);

  const entry = entries.find((e) => e.id === entryId);
  const chosen = findInputOption(inputOption, mainInputs, adsInputs);
  const input = chosen?.input;
  const isAds = chosen?.source === 'ads';
  const value = input ? inputValue(input) : '';
  const thumb = useInputThumbnail(input, isAds, env.ensureThumbnail);
  const shown = entry ? shownParams(entry.id, params, config) : {};
  const stored = entry ? storedParams(entry.id, params, config) : {};
  const apiCall = entry ? apiCallFor(entry, stored, value, input) : '';
  const createAllowed = canCreate({ entry, input, params }) && !busy;

  const pick = (next: CatalogEntry) => {
    setEntryId(next.id);
    setName(entryName(next, t));
    setParams(initialParams(next.id));
    setInputOption('');
  };

  const chooseInput = (option: string) => {
    setInputOption(option);
    const found = findInputOption(option, mainInputs, adsInputs);
    if (!entry || !found) return;
    const next = onInputChosen(entry, found.input, params, t);
    setName(next.name);
    setParams(next.params);
  };

  const changeParam = (key: string, text: string) => {
    setParams((p) => ({ ...p, [key]: text }));
    if (entry?.id === 'SelectIndex' && key === 'Value' && input)
      setName(listItemName(input, Math.max(1, Math.trunc(Number(text)) || 1), t));
  };

  const clear = () => {
    setEntryId(null);
    setInputOption('');
    setParams({});
    setName('');
  };

  const refuse = (key: string, values?: Record<string, string>) =>
    env.notify(t(key, values), 'error', 3000, 'right');

  const hand = (created: VmixCommand | VmixCommand[]) => {
    try {
      env.onCommandCreate(created);
      clear();
    } catch (error) {
      refuse('vmixBuilder.errors.sendFailed', { error: errorText(error) });
    }
  };

  const create = async () => {
    const reason = refusal({ entry, input, params, name });
    if (reason) return refuse(reason);
    if (!entry) return;
    const now = env.now();
    if (entry.id === 'TextLabel' || entry.id === 'LineBreak') {
      hand(buildLayoutItem(entry, name, now, t('vmixBuilder.textLabelDefault')));
      return;
    }
    setBusy(true);
    // The picture the details show, else one asked for now; none leaves the command without.
    const thumbnail =
      thumb?.state === 'done'
        ? thumb.url
        : input
          ? await env.ensureThumbnail(input, isAds).catch(() => undefined)
          : undefined;
    setBusy(false);
    const context = { config, now, thumbnail };
    if (entry.id === 'MultiTransport' && input) {
      hand(
        buildTransportGroup(input, value, context, {
          label: (fn) => t(`vmixBuilder.transport.${TRANSPORT_LABELS[fn] ?? fn}`),
          description: (fn) => entries.find((e) => e.id === fn)?.description ?? fn,
        }),
      );
      return;
    }
    hand(buildCommand({ entry, input, value, params, name, audio }, context));
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
    if (keepsEnter(e.target)) return;
    e.preventDefault();
    if (createAllowed) void create();
  };

  const listOnly = VIDEO_LIST_FUNCTIONS.has(entry?.id ?? '');
  const mock = env.mock.main || env.mock.ads;
  const nameField = () => {
    if (entry?.id === 'MultiTransport')
      return (
        <div className="field">
          <label className="field-label" htmlFor={ids.name}>
            {t('vmixBuilder.buttonName')}
          </label>
          <input
            id={ids.name}
            type="text"
            disabled
            readOnly
            value=""
            placeholder={t('vmixBuilder.autoGenerated')}
          />
          <p className="hint">{t('vmixBuilder.autoGeneratedHint')}</p>
        </div>
      );
    const textLabel = entry?.id === 'TextLabel';
    return (
      <div className="field">
        <label className="field-label" htmlFor={ids.name}>
          {textLabel ? t('vmixBuilder.textLabelCaption') : t('vmixBuilder.buttonName')}
        </label>
        <input
          id={ids.name}
          type="text"
          data-testid="builder-name"
          placeholder={t('vmixBuilder.buttonNamePlaceholder')}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        {textLabel ? <p className="hint">{t('vmixBuilder.textLabelHint')}</p> : null}
      </div>
    );
  };

  return (
    <div className="builder-command" onKeyDown={onKeyDown}>
      <FunctionPicker entries={entries} chosen={entryId} onPick={pick} />
      <div className="builder-form">
        {entry ? (
          <p className="builder-description" data-testid="builder-description">
            {entry.description}
          </p>
        ) : null}
        <BuilderInputField
          testId="builder-input"
          main={mainInputs}
          ads={adsInputs}
          listOnly={listOnly}
          disabled={!entry?.needsInput}
          mock={mock}
          value={inputOption}
          onChange={chooseInput}
        />
        {input ? (
          <InputDetails input={input} thumb={thumb} mock={isAds ? env.mock.ads : env.mock.main} />
        ) : null}
        {entry ? (
          <ParamPanel id={entry.id} params={shown} input={input} onChange={changeParam} />
        ) : null}
        {nameField()}
        {hasAudioOptions(entry, input) ? (
          <AudioSection audio={audio} onChange={setAudio} ids={ids} />
        ) : null}
        <Preview
          entry={entry}
          name={name}
          input={input}
          apiCall={apiCall}
          cueName={env.cue.live_grafik}
        />
        <div className="builder-actions">
          <button
            type="button"
            className="btn primary"
            data-testid="builder-create"
            disabled={!createAllowed}
            onClick={() => void create()}
          >
            {t(CREATE_LABELS[entry?.id ?? ''] ?? 'vmixBuilder.create')}
          </button>
        </div>
      </div>
    </div>
  );
}

function AudioSection({
  audio,
  onChange,
  ids,
}: {
  audio: AudioOptions;
  onChange: (audio: AudioOptions) => void;
  ids: { volume: string; fade: string; bus: string };
}) {
  const { t } = useI18n();
  const set = (patch: Partial<AudioOptions>) => onChange({ ...audio, ...patch });
  return (
    <fieldset className="builder-section" data-testid="builder-audio">
      <legend>{t('vmixBuilder.audio.title')}</legend>
      <label className="builder-check">
        <input
          type="checkbox"
          data-testid="builder-audio-fade"
          checked={audio.fadeOn}
          onChange={(e) => set({ fadeOn: e.target.checked })}
        />
        {t('vmixBuilder.audio.fade')}
      </label>
      {audio.fadeOn ? (
        <div className="builder-sub">
          <label className="field-label" htmlFor={ids.volume}>
            {t('vmixBuilder.audio.volume')}
          </label>
          <PercentSlider
            id={ids.volume}
            value={audio.volume}
            onChange={(v) => set({ volume: Number(v) })}
          />
          <label className="field-label" htmlFor={ids.fade}>
            {t('vmixBuilder.audio.duration')}
          </label>
          <input
            id={ids.fade}
            type="number"
            min={100}
            max={10000}
            step={100}
            value={audio.durationMs}
            onChange={(e) => set({ durationMs: Number(e.target.value) || 0 })}
          />
        </div>
      ) : null}
      <label className="builder-check">
        <input
          type="checkbox"
          data-testid="builder-audio-bus"
          checked={audio.busOn}
          onChange={(e) => set({ busOn: e.target.checked })}
        />
        {t('vmixBuilder.audio.bus')}
      </label>
      {audio.busOn ? (
        <div className="builder-sub">
          <select
            id={ids.bus}
            aria-label={t('vmixBuilder.audio.bus')}
            value={audio.bus}
            onChange={(e) => set({ bus: e.target.value })}
          >
            {AUDIO_BUSES.map((b) => (
              <option key={b.id} value={b.id}>
                {b.label}
              </option>
            ))}
          </select>
        </div>
      ) : null}
    </fieldset>
  );
}

/** What the button will be and send, live while the form changes. */
function Preview({
  entry,
  name,
  input,
  apiCall,
  cueName,
}: {
  entry: CatalogEntry | undefined;
  name: string;
  input: VmixInput | undefined;
  apiCall: string;
  cueName: string;
}) {
  const { t } = useI18n();
  return (
    <section className="builder-preview" data-testid="builder-preview">
      <h3>{t('vmixBuilder.preview.title')}</h3>
      <dl>
        <dt>{t('vmixBuilder.preview.apiCall')}</dt>
        <dd className="mono" data-testid="builder-api-call">
          {apiCall || '—'}
        </dd>
        <dt>{t('vmixBuilder.preview.command')}</dt>
        <dd>{entry?.id ?? '—'}</dd>
        <dt>{t('vmixBuilder.preview.buttonName')}</dt>
        <dd>{name.trim() || t('vmixBuilder.preview.notSpecified')}</dd>
        <dt>{t('vmixBuilder.preview.category')}</dt>
        <dd>{entry ? t(categoryKey(entry.category)) : '—'}</dd>
        <dt>{t('vmixBuilder.preview.input')}</dt>
        <dd>{input ? `${input.title} (#${input.number})` : '—'}</dd>
        <dt>{t('vmixBuilder.preview.target')}</dt>
        <dd>
          {t('vmixBuilder.preview.editCue', {
            name: cueName || t('vmixBuilder.preview.unnamed'),
          })}
        </dd>
      </dl>
    </section>
  );
}
