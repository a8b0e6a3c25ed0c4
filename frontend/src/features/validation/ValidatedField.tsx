import { useId, useState, type HTMLInputTypeAttribute, type ReactNode } from 'react';
import { useI18n, type I18n } from '../../i18n/I18n';
import {
  validate,
  type ValidationErrorKey,
  type ValidationResult,
  type ValidationRule,
} from './validation';

// One literal lookup per key, so every message is visibly backed by the dictionary.
const MESSAGES: Record<ValidationErrorKey, (t: I18n['t']) => string> = {
  'validation.required': (t) => t('validation.required'),
  'validation.invalid': (t) => t('validation.invalid'),
  'validation.number': (t) => t('validation.number'),
  'validation.duration': (t) => t('validation.duration'),
  'validation.ipAddress': (t) => t('validation.ipAddress'),
  'validation.port': (t) => t('validation.port'),
};

export interface ValidatedFieldProps {
  label: ReactNode;
  value: string | number;
  onChange: (value: string) => void;
  rule: ValidationRule;
  type?: HTMLInputTypeAttribute;
  placeholder?: string;
  validateOnChange?: boolean;
  validateOnBlur?: boolean;
  hint?: ReactNode;
  testId?: string;
  className?: string;
  /**
   * The form a valid value is written in when the field loses focus after an edit ("230" →
   * "3:50:00"), or null to leave it as typed.
   */
  normalize?: (value: string) => string | null;
}

/**
 * A text field that tells the operator whether its value fits `rule`. It only
 * informs: nothing here keeps a form from being saved.
 */
export function ValidatedField({
  label,
  value,
  onChange,
  rule,
  type = 'text',
  placeholder,
  validateOnChange = true,
  validateOnBlur = true,
  hint,
  testId,
  className = '',
  normalize,
}: ValidatedFieldProps) {
  const { t } = useI18n();
  const id = useId();
  const [touched, setTouched] = useState(false);
  const [edited, setEdited] = useState(false);
  const [result, setResult] = useState<ValidationResult | null>(null);

  const text = String(value);
  const showError = touched && result !== null && !result.valid;
  const showOk = touched && result !== null && result.valid && text !== '';

  return (
    <div className={`field validated-field ${className}`}>
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        type={type}
        value={text}
        placeholder={placeholder}
        aria-invalid={showError}
        data-testid={testId}
        className={showError ? 'invalid' : showOk ? 'valid' : undefined}
        onFocus={() => setTouched(true)}
        onBlur={(e) => {
          setTouched(true);
          const checked = validate(e.target.value, rule);
          if (validateOnBlur) setResult(checked);
          // Only what was typed is rewritten: focusing a stored value leaves the cue unchanged.
          const written = edited && checked.valid ? normalize?.(e.target.value) : null;
          if (written != null && written !== e.target.value) onChange(written);
          setEdited(false);
        }}
        onChange={(e) => {
          setEdited(true);
          onChange(e.target.value);
          if (touched && validateOnChange) setResult(validate(e.target.value, rule));
        }}
      />
      {showError && result.errorKey ? (
        <span className="field-error" role="alert">
          {MESSAGES[result.errorKey](t)}
        </span>
      ) : null}
      {showOk ? (
        <span className="field-ok" title={t('validation.valid')}>
          ✓
        </span>
      ) : null}
      {hint ? <p className="hint">{hint}</p> : null}
    </div>
  );
}
