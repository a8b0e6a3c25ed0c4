import { isCueLength } from '../../plan/lengthRule';

/** Dictionary keys a rule may report; ValidatedField maps each to its text. */
export type ValidationErrorKey =
  | 'validation.required'
  | 'validation.invalid'
  | 'validation.number'
  | 'validation.duration'
  | 'validation.ipAddress'
  | 'validation.port';

export interface ValidationRule {
  required?: boolean;
  /** "number": the value must read as a number and is compared with min and max. */
  type?: 'number' | 'text';
  min?: number;
  max?: number;
  minLength?: number;
  maxLength?: number;
  pattern?: RegExp;
  custom?: (value: unknown) => boolean;
  errorKey: ValidationErrorKey;
}

export interface ValidationResult {
  valid: boolean;
  errorKey: ValidationErrorKey | null;
}

const VALID: ValidationResult = { valid: true, errorKey: null };

function isEmpty(value: unknown): boolean {
  return value === null || value === undefined || value === '';
}

/**
 * Checks `value` against `rule` in a fixed order (required, number range,
 * text length, pattern, custom test); the first failure reports the rule's key.
 */
export function validate(value: unknown, rule: ValidationRule): ValidationResult {
  const failed: ValidationResult = { valid: false, errorKey: rule.errorKey };
  if (isEmpty(value)) return rule.required ? failed : VALID;

  if (rule.type === 'number') {
    const n = typeof value === 'number' ? value : Number(String(value).trim());
    // Number("") and Number("  ") are 0; a blank is not a number here.
    if (Number.isNaN(n) || String(value).trim() === '') return failed;
    if (rule.min !== undefined && n < rule.min) return failed;
    if (rule.max !== undefined && n > rule.max) return failed;
  } else if (typeof value === 'string') {
    if (rule.minLength !== undefined && value.length < rule.minLength) return failed;
    if (rule.maxLength !== undefined && value.length > rule.maxLength) return failed;
  }

  if (rule.pattern && !rule.pattern.test(String(value))) return failed;
  if (rule.custom && !rule.custom(value)) return failed;
  return VALID;
}

/**
 * A cue length by the rule the backend shares (plan/lengthRule.ts): "33:45", "1:30:00", "60'00"
 * or minutes ("230" = 3:50:00), under 24 hours; seconds and minutes stay below 60 where a
 * larger unit follows.
 */
export const cueDurationRule: ValidationRule = {
  required: false,
  custom: (value) => isCueLength(String(value)),
  errorKey: 'validation.duration',
};

/** A numeric IPv4 address; host names such as "localhost" are reported (but still saved). */
export const vmixAddressRule: ValidationRule = {
  required: true,
  pattern: /^(?:\d{1,3}\.){3}\d{1,3}$/,
  custom: (value) =>
    String(value)
      .split('.')
      .every((group) => Number(group) >= 0 && Number(group) <= 255),
  errorKey: 'validation.ipAddress',
};

export const vmixPortRule: ValidationRule = {
  required: true,
  type: 'number',
  min: 1,
  max: 65535,
  errorKey: 'validation.port',
};
