import { useEffect, useRef, type ReactNode } from 'react';
import { useI18n, type I18n } from '../../i18n/I18n';
import type { BasisDatenField, CueItem, DynamicContact, PlanHeader } from '../../model/plan';
import { svgPicture } from '../../thumbs/picture';
import { errorText, useServices } from '../../ui/services';
import { RundownAgainstPlanNote } from '../timeline/RundownAgainstPlanNote';
import { lengthFromTimes } from './dateLength';
import { DateField, TimeField } from './DateTimeFields';
import './planData.css';

const replaceAt = <T,>(list: readonly T[], index: number, item: T): T[] =>
  list.map((old, i) => (i === index ? item : old));
const removeAt = <T,>(list: readonly T[], index: number): T[] => list.filter((_, i) => i !== index);

/** One caption-and-value line; standard lines show their dictionary caption read-only. */
function Line({ caption, children }: { caption: ReactNode; children: ReactNode }) {
  return (
    <div className="pd-line">
      {caption}
      {children}
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="pd-section">
      <h3 className="pd-section-title">{title}</h3>
      {children}
    </section>
  );
}

/** Free caption-and-value lines (extra basic data, a contact's fields) with remove and add. */
function FieldLines({
  fields,
  onChange,
  addTestId,
}: {
  fields: BasisDatenField[];
  onChange: (fields: BasisDatenField[]) => void;
  addTestId?: string;
}) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const set = (i: number, field: BasisDatenField) => onChange(replaceAt(fields, i, field));
  return (
    <>
      {fields.map((field, i) => (
        <Line
          key={i}
          caption={
            <input
              className="pd-caption"
              value={field.label}
              placeholder={t('header.fieldName')}
              onChange={(e) => set(i, { ...field, label: e.target.value })}
            />
          }
        >
          <input
            value={field.value}
            placeholder={field.placeholder || t('header.value')}
            onChange={(e) => set(i, { ...field, value: e.target.value })}
          />
          <button
            type="button"
            className="icon-btn"
            title={t('header.removeField')}
            aria-label={t('header.removeField')}
            onClick={() => onChange(removeAt(fields, i))}
          >
            🗑️
          </button>
        </Line>
      ))}
      <div className="pd-actions">
        <button
          type="button"
          className="btn small"
          data-testid={addTestId}
          onClick={() =>
            onChange([...fields, { label: t('header.newField'), value: '', placeholder: '' }])
          }
        >
          {t('header.addField')}
        </button>
      </div>
    </>
  );
}

/**
 * Editor of a plan header: basic data, extra fields, custom logo, schedule and contact cards.
 * It keeps no copy of its own: every edit hands a new header object to `onChange`.
 */
export function HeaderEditor({
  header,
  onChange,
  cues,
}: {
  header: PlanHeader;
  onChange: (header: PlanHeader) => void;
  /** The plan's cues: their total is set against the planned length. */
  cues?: readonly Pick<CueItem, 'laenge'>[];
}) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const { bridge, notify } = useServices();

  // The logo calls finish later; by then the header may have been edited further.
  const latest = useRef({ header, onChange });
  useEffect(() => {
    latest.current = { header, onChange };
  });

  const update = (patch: Partial<PlanHeader>) => onChange({ ...header, ...patch });

  const setTime = (key: 'von' | 'bis', value: string) => {
    const next: PlanHeader = { ...header, [key]: value };
    const length = lengthFromTimes(next.von, next.bis);
    if (length !== null && length !== next.laenge) next.laenge = length;
    onChange(next);
  };

  const extras = header.basisDatenExtra ?? [];
  const setExtras = (list: BasisDatenField[]) => update({ basisDatenExtra: list });
  const termine = header.termine ?? [];
  const contacts = header.kontakte ?? [];
  const setContacts = (list: DynamicContact[]) => update({ kontakte: list });
  const setContact = (index: number, patch: Partial<DynamicContact>) => {
    const contact = contacts[index];
    if (contact) setContacts(replaceAt(contacts, index, { ...contact, ...patch }));
  };

  const uploadLogo = async () => {
    try {
      const svg = await bridge.call('UploadLogoSVG');
      if (typeof svg !== 'string' || svg === '') return; // dialog cancelled
      latest.current.onChange({ ...latest.current.header, custom_logo: svg });
      notify(t('header.logoUploaded'), 'success');
    } catch (error) {
      notify(`${t('header.logoUploadError')}: ${errorText(error)}`, 'error');
    }
  };

  const removeLogo = async () => {
    // The logo lives in the plan; the backend only records the removal in its log.
    onChange({ ...header, custom_logo: '' });
    try {
      await bridge.call('ClearCustomLogo');
      notify(t('header.logoCleared'), 'success');
    } catch (error) {
      notify(errorText(error), 'error');
    }
  };

  const standardCaption = (text: string) => (
    <input className="pd-caption" value={text} readOnly tabIndex={-1} aria-label={text} />
  );

  const logo = header.custom_logo ?? '';

  return (
    <div className="pd-editor">
      <Section title={t('header.basisDaten')}>
        <Line caption={standardCaption(t('header.sendung'))}>
          <input
            data-testid="plan-data-sendung"
            value={header.sendung ?? ''}
            placeholder={t('header.sendung')}
            onChange={(e) => update({ sendung: e.target.value })}
          />
        </Line>
        <Line caption={standardCaption(t('header.prodNr'))}>
          <input
            data-testid="plan-data-prod-nr"
            value={header.prod_nr ?? ''}
            placeholder="2025/"
            onChange={(e) => update({ prod_nr: e.target.value })}
          />
        </Line>
        <Line caption={standardCaption(t('header.version'))}>
          <input
            data-testid="plan-data-version"
            value={header.version ?? ''}
            placeholder="ENDGÜLTIG"
            onChange={(e) => update({ version: e.target.value })}
          />
        </Line>
        <Line caption={standardCaption(t('header.datum'))}>
          <DateField
            testId="plan-data-datum"
            value={header.datum}
            onChange={(datum) => update({ datum })}
          />
        </Line>
        <Line caption={standardCaption(t('header.von'))}>
          <TimeField
            testId="plan-data-von"
            value={header.von}
            onChange={(value) => setTime('von', value)}
          />
        </Line>
        <Line caption={standardCaption(t('header.bis'))}>
          <TimeField
            testId="plan-data-bis"
            value={header.bis}
            onChange={(value) => setTime('bis', value)}
          />
        </Line>
        <Line caption={standardCaption(t('header.laenge'))}>
          <input
            data-testid="plan-data-laenge"
            className="pd-mono"
            value={header.laenge ?? ''}
            placeholder="60'00"
            readOnly
          />
        </Line>
        {cues ? (
          <RundownAgainstPlanNote header={header} cues={cues} className="pd-rundown" />
        ) : null}

        <FieldLines fields={extras} onChange={setExtras} addTestId="plan-data-add-field" />
      </Section>

      <Section title={t('header.customLogo')}>
        {logo === '' ? (
          <div className="pd-logo">
            <p className="hint">{t('header.logoDescription')}</p>
            <button
              type="button"
              className="btn small"
              data-testid="plan-data-upload-logo"
              onClick={() => void uploadLogo()}
            >
              📤 {t('header.uploadLogo')}
            </button>
          </div>
        ) : (
          <div className="pd-logo">
            <div className="pd-logo-box" data-testid="plan-data-logo-preview">
              {/* Shown as a picture, never as markup: an SVG in an <img> runs no script and
                  loads nothing, so a plan's logo cannot bring anything into the page. */}
              {logo.includes('<svg') ? (
                <img src={svgPicture(logo)} alt={t('header.customLogo')} />
              ) : (
                <span className="pd-logo-invalid">{t('header.invalidSvg')}</span>
              )}
            </div>
            <div className="pd-logo-side">
              <p className="hint" data-testid="plan-data-logo-size">
                {t('header.logoSize', { num: Math.round(logo.length / 1024), count: logo.length })}
              </p>
              <button
                type="button"
                className="btn small danger"
                data-testid="plan-data-remove-logo"
                onClick={() => void removeLogo()}
              >
                🗑️ {t('header.removeLogo')}
              </button>
            </div>
          </div>
        )}
      </Section>

      <Section title={t('header.termine')}>
        {termine.map((entry, i) => (
          <div className="pd-line pd-line-wide" key={i}>
            <input
              value={entry}
              placeholder={t('header.terminePlaceholder')}
              onChange={(e) => update({ termine: replaceAt(termine, i, e.target.value) })}
            />
            <button
              type="button"
              className="icon-btn"
              title={t('header.removeTermin')}
              aria-label={t('header.removeTermin')}
              onClick={() => update({ termine: removeAt(termine, i) })}
            >
              🗑️
            </button>
          </div>
        ))}
        <div className="pd-actions">
          <button
            type="button"
            className="btn small"
            data-testid="plan-data-add-termin"
            onClick={() => update({ termine: [...termine, t('header.newTermin')] })}
          >
            {t('header.addTermin')}
          </button>
        </div>
      </Section>

      <Section title={t('header.kontakte')}>
        <div className="pd-contacts">
          {contacts.map((contact, ci) => {
            const felder = contact.felder ?? [];
            const setFelder = (list: BasisDatenField[]) => setContact(ci, { felder: list });
            return (
              <div className="pd-contact" key={ci} data-testid="plan-data-contact">
                <div className="pd-contact-head">
                  <input
                    className="pd-contact-icon"
                    value={contact.icon}
                    maxLength={2}
                    placeholder="👤"
                    onChange={(e) => setContact(ci, { icon: e.target.value })}
                  />
                  <input
                    className="pd-contact-name"
                    value={contact.name}
                    placeholder={t('header.contactName')}
                    onChange={(e) => setContact(ci, { name: e.target.value })}
                  />
                  <button
                    type="button"
                    className="icon-btn"
                    title={t('header.removeContact')}
                    aria-label={t('header.removeContact')}
                    onClick={() => setContacts(removeAt(contacts, ci))}
                  >
                    🗑️
                  </button>
                </div>
                <FieldLines fields={felder} onChange={setFelder} />
              </div>
            );
          })}
        </div>
        <div className="pd-actions">
          <button
            type="button"
            className="btn small"
            data-testid="plan-data-add-contact"
            onClick={() =>
              setContacts([
                ...contacts,
                {
                  name: t('header.contactDefault', { number: contacts.length + 1 }),
                  icon: '👤',
                  felder: [
                    {
                      label: t('header.telefon'),
                      value: '',
                      placeholder: t('header.telefonPlaceholder'),
                    },
                    {
                      label: t('header.email'),
                      value: '',
                      placeholder: t('header.emailPlaceholder'),
                    },
                  ],
                },
              ])
            }
          >
            {t('header.addContact')}
          </button>
        </div>
      </Section>
    </div>
  );
}
