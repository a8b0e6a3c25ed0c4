import type { Page } from '@playwright/test';
import type { Plan, VmixCommand } from '../../frontend/src/model/plan';
import type { VmixInput } from '../../frontend/src/model/vmix';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { clearSimRequests, simRequests, THUMBNAIL } from '../simPlan';

function command(fn: string, input: VmixInput, extra: Partial<VmixCommand> = {}): VmixCommand {
  return {
    id: `cmd_${fn.toLowerCase()}_${input.number}`,
    name: `${fn}: ${input.title}`,
    vmixCommand: fn,
    vmixInput: input.key,
    vmixInputData: input,
    params: {},
    description: '',
    category: 'transition',
    apiCall: `Function=${fn}&Input=${input.key}`,
    created: '2026-12-15T10:00:00Z',
    inputKey: input.key,
    ...extra,
  };
}

/**
 * A plan of one cue whose buttons are a Cut on a camera and item 2 of the sim's list (or only
 * the list item, drawn with its picture when `pictured`).
 */
async function openPlan(
  page: Page,
  { listOnly = false, pictured = false, extra = (_camera: VmixInput): VmixCommand[] => [] } = {},
): Promise<{ camera: VmixInput; list: VmixInput }> {
  const inputs = await call(page, 'GetVmixInputs', 'main');
  const camera = inputs.find((input) => input.title === 'Camera1');
  const list = inputs.find((input) => input.type.toLowerCase() === 'videolist');
  if (!camera || !list) throw new Error('vmix-sim lacks Camera1 or its list input');
  const plan = await call(page, 'CreateNewPlan', 'Menu Test');
  const cue = {
    ...plan.cues[0],
    id: 'c1',
    pos: 1,
    laenge: '05:00',
    zeit: '20:00:00',
    zeit_bis: '20:05:00',
    live_grafik: 'Opener',
    beitrag: '',
    sendeort: '',
    velmar_tv: '',
    vmix_effect: '',
    vmix_input: '',
    notes: '',
    technical_notes: '',
    vmixCommands: [
      ...(listOnly ? [] : [command('Cut', camera)]),
      command('SelectIndex', list, {
        id: 'cmd_list',
        name: '🎞️ Item 2 · Clips',
        params: { Value: '2', Transition: 'Cut' },
        category: 'videolist',
        apiCall: `Function=SelectIndex&Input=${list.key}&Value=2`,
        ...(pictured ? { thumbnail: THUMBNAIL } : {}),
      }),
      ...extra(camera),
    ],
  };
  const withCue: Plan = { ...plan, cues: [cue] };
  await call(page, 'EmitTestEvent', 'file-opened', withCue);
  await expect(page.getByTestId('timeline')).toBeVisible();
  return { camera, list };
}

test.describe('the command menu of a row button', () => {
  test.beforeEach(async ({ page, backend }) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto(backend.url);
    await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  });

  test('deletes a command only on the second click', async ({ page }) => {
    const { camera } = await openPlan(page);
    const cut = page.locator(
      `[data-testid="cmd-button"][data-command-id="cmd_cut_${camera.number}"]`,
    );
    await cut.click({ button: 'right' });
    const menu = page.getByTestId('command-menu');
    await expect(menu).toBeVisible();
    await menu.getByTestId('menu-delete').click();
    await expect(menu.getByTestId('menu-delete')).toContainText('Click Again!');
    await expect(cut).toHaveCount(1);

    // A click outside closes the menu and disarms the delete.
    await page.mouse.click(5, 500);
    await expect(menu).toHaveCount(0);
    await cut.click({ button: 'right' });
    await menu.getByTestId('menu-delete').click();
    await menu.getByTestId('menu-delete').click();
    await expect(cut).toHaveCount(0);
    await expect(page.getByTestId('toast').filter({ hasText: 'deleted' })).toBeVisible();
  });

  test("an older plan's Stop fires Pause, logged once, and Stop is offered no more", async ({
    page,
    vmixSim,
  }) => {
    const { camera } = await openPlan(page, {
      extra: (input) => [
        command('Stop', input, { id: 'cmd_stop', name: '⏹️ Stop: Camera1', category: 'transport' }),
      ],
    });
    const stop = page.locator('[data-testid="cmd-button"][data-command-id="cmd_stop"]');
    await expect(stop).toContainText('Stop');

    await clearSimRequests(vmixSim);
    for (let press = 0; press < 2; press++) {
      await stop.click();
      await expect(page.getByTestId('toast').filter({ hasText: 'executed' }).first()).toBeVisible();
    }
    const sent = async () =>
      (await simRequests(vmixSim))
        .filter((r) => r.function)
        .map((r) => `${r.function} ${new URL(r.path, vmixSim.origin).searchParams.get('Input')}`);
    await expect.poll(sent).toEqual([`Pause ${camera.key}`, `Pause ${camera.key}`]);
    const noted = async () =>
      (await call(page, 'GetRecentLogEntries', 200)).filter((l) => l.includes('vMix has no Stop'));
    await expect.poll(async () => (await noted()).length).toBe(1);

    // The menu shows the stored function and offers the transport functions without it.
    await stop.click({ button: 'right' });
    const functions = page.getByTestId('command-menu').getByTestId('menu-change-command');
    await expect(functions.locator('option[disabled]')).toHaveText(/⏹️ Stop/);
    const offered = await functions.locator('option:not([disabled])').allTextContents();
    expect(offered.some((label) => label.includes('Pause'))).toBe(true);
    expect(offered.filter((label) => /\bStop$/.test(label.trim()))).toEqual([]);
  });

  test('measures a list through vMix and can be cancelled', async ({ page, vmixSim }) => {
    await openPlan(page, { listOnly: true });
    const item = page.locator('[data-testid="cmd-button"][data-command-id="cmd_list"]');

    // Cancelled with Escape while the modal progress runs.
    await item.click({ button: 'right' });
    await page.getByTestId('menu-measure-whole').click();
    await expect(page.getByTestId('scan-progress')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('toast').filter({ hasText: 'Scan cancelled' })).toBeVisible();
    await expect(page.getByTestId('scan-progress')).toHaveCount(0);

    // Measured in full: the three items of the sim's list, selected one by one in vMix.
    await item.click({ button: 'right' });
    await page.getByTestId('menu-measure-whole').click();
    await expect(page.getByTestId('toast').filter({ hasText: 'Duration measured' })).toBeVisible({
      timeout: 20_000,
    });
    const log = await (await fetch(`${vmixSim.origin}/sim/requests`)).text();
    expect(log).toContain('SelectIndex');
    // The list's 95 + 42 + 20 s become the command's duration, and with it the cue's length.
    await expect(page.getByTestId('cue-row')).toContainText('(2:37)');
  });

  test("a list item's stopwatch offers the item's two measurements and measures it", async ({
    page,
  }) => {
    await openPlan(page, { listOnly: true, pictured: true });
    await page.getByTitle('List item durations').click();
    const menu = page.getByTestId('measure-menu');
    await expect(menu.getByRole('menuitem')).toHaveText([
      "🔍 Measure this item's duration",
      '🔎 Measure from item to end',
    ]);
    await expect(page.getByTestId('command-menu')).toHaveCount(0);

    await menu.getByTestId('menu-measure-item').click();
    await expect(page.getByTestId('toast').filter({ hasText: 'Duration measured' })).toBeVisible({
      timeout: 20_000,
    });
    // Item 2 of the sim's list runs 42 s: the command's duration, and with it the cue's length.
    await expect(page.getByTestId('cue-row')).toContainText('(0:42)');
  });
});
