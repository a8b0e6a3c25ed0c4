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
}: ValidatedFieldProps) {
  const { t } = useI18n();
  const id = useId();
  const [touched, setTouched] = useState(false);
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
          if (validateOnBlur) setResult(validate(e.target.value, rule));
        }}
        onChange={(e) => {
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
