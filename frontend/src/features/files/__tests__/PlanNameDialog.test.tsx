import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../../i18n/I18n';
import { PlanNameDialog } from '../PlanNameDialog';

function show(props: { initialName?: string; showName?: string; fileName?: string } = {}) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  render(
    <I18nProvider language="EN">
      <PlanNameDialog initialName="" {...props} onSave={onSave} onClose={onClose} />
    </I18nProvider>,
  );
  return { onSave, onClose, input: screen.getByTestId<HTMLInputElement>('plan-name-input') };
}

describe('PlanNameDialog', () => {
  it.each([
    {
      what: 'both suggestions, the file name without folder and extension',
      props: { showName: 'Abendgala', fileName: '/shows/Gala 2025.YAML' },
      buttons: ['📋 Use Name from Plan Data: Abendgala', '📄 Use File Name: Gala 2025'],
      saves: 'Abendgala',
    },
    {
      what: 'no show suggestion for the default show name',
      props: { showName: 'NEUE SENDUNG', fileName: 'probe.yml' },
      buttons: ['📄 Use File Name: probe'],
      saves: 'probe',
    },
    { what: 'none when nothing is known', props: {}, buttons: [], saves: undefined },
  ])('offers $what', async ({ props, buttons, saves }) => {
    const { onSave } = show(props);
    expect(screen.getByTestId('plan-name-dialog').textContent).toContain('Adjust Plan Name');
    const offered = screen.queryAllByRole('button', { name: /^(📋|📄)/ });
    expect(offered.map((b) => b.textContent)).toEqual(buttons);
    if (offered[0]) {
      await userEvent.click(offered[0]);
      await userEvent.click(screen.getByTestId('plan-name-save'));
      expect(onSave.mock.calls).toEqual([[saves]]);
    }
  });

  it('Enter saves the trimmed name, never an empty one; Escape closes', async () => {
    const { input, onSave, onClose } = show({ initialName: '   ' });
    expect(input.placeholder).toBe('Enter plan name...');
    await userEvent.type(input, '{Enter}');
    expect(onSave).not.toHaveBeenCalled();
    expect(screen.getByTestId<HTMLButtonElement>('plan-name-save').disabled).toBe(true);

    await userEvent.type(input, 'Morning Show  {Enter}');
    expect(onSave.mock.calls).toEqual([['Morning Show']]);

    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalled();
  });
});
