import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { asPageBridge, type RawCall } from '../../../testing/pageBridge';
import { I18nProvider } from '../../../i18n/I18n';
import type { Plan, PlanHeader } from '../../../model/plan';
import { PlanStore } from '../../../plan/planStore';
import { PlanStoreProvider, usePlanState } from '../../../plan/usePlanState';
import { ServicesProvider, type Services } from '../../../ui/services';
import { ShowLockProvider } from '../../../plan/useShowLock';
import { testCue } from '../../../testing/records';
import { showLockFor } from '../../../testing/showLock';
import { PlanDataDialog } from '../PlanDataDialog';

const baseHeader: PlanHeader = {
  sendung: 'Abendshow',
  live_grafik_column_name: '',
  prod_nr: '2025/001',
  version: 'ENDGÜLTIG',
  datum: '3.7.2025',
  von: '20:15:00',
  bis: '21:00:00',
  laenge: '45:00',
  termine: ['Aufbau'],
  custom_logo: '',
};

/**
 * The dialog as the main view uses it: the plan lives in the plan store, every change replaces
 * it. `plans` records each plan the dialog produced.
 */
function setup(
  header: Partial<PlanHeader> = {},
  call: RawCall = vi.fn(() => Promise.resolve(null)),
  language = 'EN',
  cues: Plan['cues'] = [],
  locked = false,
) {
  const notify = vi.fn();
  const bridge = asPageBridge({
    kind: 'browser',
    call,
    on: vi.fn(() => () => {}),
    once: vi.fn(),
    emit: vi.fn(),
  });
  const services: Services = { bridge, notify };
  const store = new PlanStore(bridge, undefined);
  store.adopt({ name: 'Gala', description: '', header: { ...baseHeader, ...header }, cues });
  const plans: Plan[] = [];
  let seen = store.getState().plan;
  store.subscribe(() => {
    const { plan } = store.getState();
    if (plan && plan !== seen) plans.push(plan);
    seen = plan;
  });
  function Host() {
    const plan = usePlanState((s) => s.plan);
    return plan ? <PlanDataDialog plan={plan} onClose={() => {}} /> : null;
  }
  render(
    <I18nProvider language={language}>
      <ServicesProvider value={services}>
        <PlanStoreProvider value={store}>
          <ShowLockProvider value={showLockFor(locked)}>
            <Host />
          </ShowLockProvider>
        </PlanStoreProvider>
      </ServicesProvider>
    </I18nProvider>,
  );
  const last = () => plans[plans.length - 1]!;
  return { notify, plans, last, call };
}

describe('PlanDataDialog', () => {
  it('says how far the rundown is from the planned length, as the times change', () => {
    const cues = ['30:00', '17:30'].map((laenge, i) => testCue({ id: `c${i}`, laenge }));
    setup(
      {},
      vi.fn(() => Promise.resolve(null)),
      'DE',
      cues,
    );
    const note = () => screen.queryByTestId('rundown-vs-plan')?.textContent ?? null;
    expect(note()).toBe('Ablauf 47:30 — 2:30 länger als geplant');
    fireEvent.change(screen.getByTestId('plan-data-bis'), { target: { value: '21:10:00' } });
    expect(note()).toBe('Ablauf 47:30 — 7:30 kürzer als geplant');
    fireEvent.change(screen.getByTestId('plan-data-bis'), { target: { value: '21:02:30' } });
    // Hours and minutes make the planned length: 47:00 against 47:30.
    expect(note()).toBe('Ablauf 47:30 — 0:30 länger als geplant');
  });

  it('is read-only under the show lock: every field and button disabled, nothing changes', async () => {
    const { plans } = setup({}, undefined, 'EN', [], true);
    expect(screen.getByTestId('plan-data-read-only')).toBeTruthy();
    const dialog = screen.getByTestId('plan-data-dialog');
    const controls = [...dialog.querySelectorAll('input, textarea, select, button')].filter(
      (c) => !c.closest('.dialog-head'),
    );
    expect(controls.length).toBeGreaterThan(5);
    expect(controls.filter((c) => !c.matches(':disabled'))).toEqual([]);
    await userEvent.type(screen.getByTestId('plan-data-name'), ' 2');
    expect(plans).toEqual([]);
  });

  it('renames the plan and converts date and times of the basic data', async () => {
    const { last, plans } = setup();
    expect(screen.getByTestId<HTMLInputElement>('plan-data-datum').value).toBe('03/07/2025');

    await userEvent.type(screen.getByTestId('plan-data-name'), ' 2');
    expect(last().name).toBe('Gala 2');

    fireEvent.change(screen.getByTestId('plan-data-datum'), { target: { value: '2025-12-24' } });
    expect(last().header.datum).toBe('24.12.2025');

    fireEvent.change(screen.getByTestId('plan-data-bis'), { target: { value: '21:45:30' } });
    expect(last().header).toMatchObject({ bis: '21:45:30', laenge: '1:30:00' });

    // Past midnight the difference is negative: the length stays as it was.
    fireEvent.change(screen.getByTestId('plan-data-von'), { target: { value: '23:00:00' } });
    fireEvent.change(screen.getByTestId('plan-data-bis'), { target: { value: '01:00:00' } });
    expect(last().header).toMatchObject({ von: '23:00:00', bis: '01:00:00', laenge: '1:30:00' });
    // Every edit handed over a new header: the one the rename passed on is unchanged.
    expect(plans[0]!.header).toMatchObject({ datum: '3.7.2025', von: '20:15:00', laenge: '45:00' });
  });

  // The browser's own date and time controls showed "07/03/2025" and "08:15:00 PM" whatever
  // the UI language; these fields follow the UI language and a 24-hour clock.
  it.each([
    ['DE', '03.07.2025', '24.12.2025'],
    ['EN', '03/07/2025', '24/12/2025'],
    ['FR', '03/07/2025', '24/12/2025'],
    ['JA', '2025/07/03', '2025/12/24'],
    ['EL', '03/07/2025', '24/12/2025'],
  ])('shows and reads dates in %s and times on a 24-hour clock', (language, shown, typed) => {
    const { last, plans } = setup(
      { bis: '16:30:00' },
      vi.fn(() => Promise.resolve(null)),
      language,
    );
    const datum = screen.getByTestId<HTMLInputElement>('plan-data-datum');
    expect(datum.value).toBe(shown);
    expect(screen.getByTestId<HTMLInputElement>('plan-data-bis').value).toBe('16:30:00');

    fireEvent.change(datum, { target: { value: typed.slice(0, 5) } });
    expect(plans).toHaveLength(0); // half a date is not stored
    expect(datum.getAttribute('aria-invalid')).toBe('true');
    fireEvent.change(datum, { target: { value: typed } });
    expect(last().header.datum).toBe('24.12.2025');
    expect(datum.value).toBe(typed);

    const von = screen.getByTestId('plan-data-von');
    fireEvent.change(von, { target: { value: '4:30 PM' } });
    expect(last().header.von).toBe('20:15:00');
    fireEvent.change(von, { target: { value: '15:00' } });
    expect(last().header).toMatchObject({ von: '15:00', laenge: '1:30:00' });
  });

  it('adds a third contact as "Contact 3" with phone and e-mail fields', async () => {
    const contact = { name: 'Regie', icon: '🎬', felder: [] };
    const { last } = setup({ kontakte: [contact, { ...contact, name: 'Ton' }] });
    await userEvent.click(screen.getByTestId('plan-data-add-contact'));
    expect(last().header.kontakte).toEqual([
      contact,
      { ...contact, name: 'Ton' },
      {
        name: 'Contact 3',
        icon: '👤',
        felder: [
          { label: 'Phone', value: '', placeholder: 'Phone number' },
          { label: 'Email', value: '', placeholder: 'name@example.com' },
        ],
      },
    ]);
    expect(screen.getByDisplayValue('Contact 3')).toBeTruthy();
  });

  it('edits extra fields and schedule lines', async () => {
    const { last } = setup({ termine: ['Aufbau', 'Probe'] });
    await userEvent.click(screen.getByTestId('plan-data-add-field'));
    expect(last().header.basisDatenExtra).toEqual([
      { label: 'New Field', value: '', placeholder: '' },
    ]);
    await userEvent.type(screen.getByPlaceholderText('Value'), 'Halle 3');
    expect(last().header.basisDatenExtra?.[0]?.value).toBe('Halle 3');

    await userEvent.click(screen.getAllByRole('button', { name: 'Remove Schedule' })[0]!);
    await userEvent.click(screen.getByTestId('plan-data-add-termin'));
    expect(last().header.termine).toEqual(['Probe', 'New Schedule']);
  });

  const hostile =
    '<img src=x onerror="window.__logoRan=1"><script>window.__logoRan=2</script><b>bold</b>';

  it('shows "Invalid SVG" for a logo without "<svg" and never turns its text into markup', () => {
    const { plans } = setup({ custom_logo: hostile });
    const preview = screen.getByTestId('plan-data-logo-preview');
    expect(preview.textContent).toBe('Invalid SVG');
    expect(preview.querySelector('img')).toBeNull();
    expect(document.querySelector('script, b')).toBeNull();
    expect((window as { __logoRan?: number }).__logoRan).toBeUndefined();
    expect(screen.getByTestId('plan-data-logo-size').textContent).toBe(
      `Size: 0 KB (${hostile.length} bytes)`,
    );
    expect(plans).toEqual([]); // the text stays in the header as it was
  });

  it('shows an SVG logo only as an image from a Base64 data URL', () => {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script>${'x'.repeat(2000)}</svg>`;
    setup({ custom_logo: svg });
    const img = screen.getByTestId('plan-data-logo-preview').querySelector('img')!;
    expect(img.getAttribute('src')).toBe(`data:image/svg+xml;base64,${btoa(svg)}`);
    expect(document.querySelector('svg, script')).toBeNull();
    expect(screen.getByTestId('plan-data-logo-size').textContent).toBe(
      `Size: 2 KB (${svg.length} bytes)`,
    );
  });

  it.each([
    {
      what: 'an uploaded logo is stored',
      answer: () => Promise.resolve('<svg/>'),
      logo: '<svg/>',
      toast: ['Logo successfully uploaded', 'success'],
    },
    {
      what: 'a cancelled dialog changes nothing',
      answer: () => Promise.resolve(''),
      logo: undefined,
      toast: undefined,
    },
    {
      what: 'a failure is shown with its message',
      answer: () => Promise.reject(new Error('invalid SVG file')),
      logo: undefined,
      toast: ['Error uploading logo: invalid SVG file', 'error'],
    },
  ])('upload: $what', async ({ answer, logo, toast }) => {
    const call = vi.fn(answer);
    const { plans, last, notify } = setup({}, call);
    await userEvent.click(screen.getByTestId('plan-data-upload-logo'));
    await act(async () => {});
    expect(call).toHaveBeenCalledWith('UploadLogoSVG');
    expect(plans.length === 0 ? undefined : last().header.custom_logo).toBe(logo);
    if (toast) expect(notify).toHaveBeenCalledWith(...toast);
    else expect(notify).not.toHaveBeenCalled();
  });

  it('removes the logo from the header and tells the backend', async () => {
    const call = vi.fn(() => Promise.resolve(null));
    const { last, notify } = setup({ custom_logo: '<svg/>' }, call);
    await userEvent.click(screen.getByTestId('plan-data-remove-logo'));
    expect(last().header.custom_logo).toBe('');
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Logo removed', 'success'));
    expect(call).toHaveBeenCalledWith('ClearCustomLogo');
    expect(screen.getByTestId('plan-data-upload-logo')).toBeTruthy();
  });
});
