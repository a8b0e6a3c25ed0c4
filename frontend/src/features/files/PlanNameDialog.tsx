import { useState } from 'react';
import { useI18n, type I18n } from '../../i18n/I18n';
import { Dialog } from '../../ui/Dialog';
import { yamlBaseName } from '../../plan/fileNames';
import '../planData/planData.css';

/** The show name a new plan carries until someone sets one; not worth offering as a name. */
const DEFAULT_SHOW_NAME = 'NEUE SENDUNG';

/**
 * Asks for a plan name. `onSave` gets the trimmed name and is only called with a non-empty
 * one; closing the dialog afterwards is the caller's part.
 */
export function PlanNameDialog({
  initialName,
  showName,
  fileName,
  onSave,
  onClose,
}: {
  initialName: string;
  showName?: string;
  fileName?: string;
  onSave: (name: string) => void;
  onClose: () => void;
}) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const [name, setName] = useState(initialName);
  const trimmed = name.trim();
  const save = () => {
    if (trimmed !== '') onSave(trimmed);
  };

  const offerShow = showName && showName.trim() !== '' && showName !== DEFAULT_SHOW_NAME;
  const fromFile = fileName ? yamlBaseName(fileName) : '';

  return (
    <Dialog
      title={t('planName.title')}
      onClose={onClose}
      testId="plan-name-dialog"
      className="pd-name-dialog"
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            {t('planName.cancel')}
          </button>
          <button
            type="button"
            className="btn primary"
            data-testid="plan-name-save"
            disabled={trimmed === ''}
            onClick={save}
          >
            {t('planName.save')}
          </button>
        </>
      }
    >
      <label className="field">
        <span>{t('planName.label')}</span>
        <input
          data-testid="plan-name-input"
          value={name}
          placeholder={t('planName.placeholder')}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              save();
            }
          }}
        />
      </label>
      {offerShow || fromFile ? (
        <div className="pd-name-suggestions">
          {offerShow ? (
            <button
              type="button"
              className="btn small"
              data-testid="plan-name-use-show"
              onClick={() => setName(showName)}
            >
              {t('planName.useShowName', { name: showName })}
            </button>
          ) : null}
          {fromFile ? (
            <button
              type="button"
              className="btn small"
              data-testid="plan-name-use-file"
              onClick={() => setName(fromFile)}
            >
              {t('planName.useFileName', { fileName: fromFile })}
            </button>
          ) : null}
        </div>
      ) : null}
    </Dialog>
  );
}
