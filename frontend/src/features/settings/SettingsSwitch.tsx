import type { ReactNode } from 'react';

/** One on/off setting: a check box with its caption. */
export function SettingsSwitch({
  checked,
  onChange,
  testId,
  disabled,
  children,
}: {
  checked: boolean;
  onChange: (on: boolean) => void;
  testId?: string;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <label className="settings-switch">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked)}
        data-testid={testId}
      />
      <span>{children}</span>
    </label>
  );
}
