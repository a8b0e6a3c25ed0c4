import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { I18nProvider } from '../../../i18n/I18n';
import { ValidatedField } from '../ValidatedField';
import {
  cueDurationRule,
  validate,
  vmixAddressRule,
  vmixPortRule,
  type ValidationRule,
} from '../validation';

describe('validation rules', () => {
  it.each<[string, ValidationRule, unknown, boolean]>([
    ['address', vmixAddressRule, '192.168.1.10', true],
    ['address', vmixAddressRule, '0.0.0.0', true],
    ['address', vmixAddressRule, '256.1.1.1', false],
    ['address', vmixAddressRule, '10.0.0', false],
    ['address', vmixAddressRule, 'localhost', false],
    ['address', vmixAddressRule, '', false],
    ['port', vmixPortRule, '8088', true],
    ['port', vmixPortRule, 8088, true],
    ['port', vmixPortRule, 1, true],
    ['port', vmixPortRule, 65535, true],
    ['port', vmixPortRule, 0, false],
    ['port', vmixPortRule, 65536, false],
    ['port', vmixPortRule, 'abc', false],
    ['port', vmixPortRule, ' ', false],
    ['port', vmixPortRule, null, false],
    ['duration', cueDurationRule, '1:30:00', true],
    ['duration', cueDurationRule, '230', true],
    ['duration', cueDurationRule, '33:45', true],
    ['duration', cueDurationRule, '', true],
    ['duration', cueDurationRule, '1:60', false],
    ['duration', cueDurationRule, '61:75', false],
    ['duration', cueDurationRule, '1:00:60', false],
    ['duration', cueDurationRule, "60'00", true],
    ['duration', cueDurationRule, '99:99:99', false],
    ['duration', cueDurationRule, '0:-3', false],
  ])('%s rule: %j → %s', (_name, rule, value, valid) => {
    const result = validate(value, rule);
    expect(result.valid).toBe(valid);
    expect(result.errorKey).toBe(valid ? null : rule.errorKey);
  });

  it('checks lengths and the custom test only after the earlier steps pass', () => {
    const rule: ValidationRule = {
      minLength: 2,
      maxLength: 4,
      custom: (v) => v !== 'nope',
      errorKey: 'validation.invalid',
    };
    expect(validate('a', rule).valid).toBe(false);
    expect(validate('abcde', rule).valid).toBe(false);
    expect(validate('nope', rule).valid).toBe(false);
    expect(validate('ok', rule).valid).toBe(true);
  });
});

function PortField() {
  const [value, setValue] = useState('8088');
  return (
    <I18nProvider language="EN">
      <ValidatedField label="Port" value={value} onChange={setValue} rule={vmixPortRule} />
    </I18nProvider>
  );
}

describe('ValidatedField', () => {
  it('says nothing until touched, then reports on change and on blur', async () => {
    const user = userEvent.setup();
    render(<PortField />);
    const input = screen.getByLabelText('Port');
    expect(screen.queryByRole('alert')).toBeNull();

    await user.click(input);
    await user.clear(input);
    await user.type(input, '70000');
    expect(screen.getByRole('alert').textContent).toBe('Port must be between 1 and 65535');
    expect(input.getAttribute('aria-invalid')).toBe('true');

    await user.clear(input);
    await user.type(input, '8099');
    await user.tab();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByTitle('Valid').textContent).toBe('✓');
  });
});
