import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page, TestInfo } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import {
  byTitle,
  clearSimRequests,
  simRequests,
  simState,
  THUMBNAIL,
  vmixCommand,
  type SimInput,
} from '../simPlan';

/** The functions vMix received, in the order they arrived, as "<function> <input title>". */
async function received(sim: VmixSim, inputs: SimInput[], functions: string[]): Promise<string[]> {
  const titleOf = (key: string | null) =>
    inputs.find((input) => input.key === key)?.title ?? String(key);
  return (await simRequests(sim))
    .filter((r) => r.function && functions.includes(r.function))
    .map((r) => {
      const query = new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1));
      return `${r.function} ${titleOf(query.get('Input'))}`;
    });
}

/** One cue whose commands preview Camera1, cut to Camera2 and preview the opener clip. */
async function openPlan(page: Page, inputs: SimInput[]) {
  const plan = {
    name: 'Editor Rehearsal',
    description: '',
    header: { sendung: 'Rehearsal', von: '20:00:00', termine: [] },
    cues: [
      {
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        zeit: '20:00:00',
        zeit_bis: '20:05:00',
        live_grafik: 'Opener',
        live_grafik_color: 'Blau',
        beitrag: 'Welcome',
        sendeort: 'Studio A',
        velmar_tv: '',
        vmix_effect: '',
        vmix_input: '',
        notes: '',
        technical_notes: '',
        vmixCommands: [
          vmixCommand('cmd-a', 'PreviewInput', byTitle({ inputs }, 'Camera1')),
          vmixCommand('cmd-b', 'Cut', byTitle({ inputs }, 'Camera2')),
          {
            ...vmixCommand('cmd-c', 'PreviewInput', byTitle({ inputs }, 'Opener.mp4')),
            thumbnail: THUMBNAIL,
          },
          {
            ...vmixCommand('cmd-lb', 'LineBreak', byTitle({ inputs }, 'Camera1')),
            name: 'Block 2',
          },
        ],
      },
    ],
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
}

const editor = (page: Page) => page.getByTestId('cue-editor');
const entry = (page: Page, id: string) =>
  page.locator(`[data-testid="ce-command"][data-command-id="${id}"]`);
const entryIds = (page: Page) =>
  page
    .getByTestId('ce-command')
    .evaluateAll((items) => items.map((item) => item.getAttribute('data-command-id')));
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });

async function openEditor(page: Page) {
  await page.locator('tr[data-cue-id="c1"] td.tl-grafik').click();
  await expect(editor(page)).toBeVisible();
}

/** Both tabs of the open editor, once the toasts have gone. */
async function screenshots(page: Page, testInfo: TestInfo, theme: string) {
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 8000 });
  await editor(page).screenshot({ path: testInfo.outputPath(`cue-editor-commands-${theme}.png`) });
  await editor(page).getByTestId('ce-tab-basic').click();
  await editor(page).screenshot({ path: testInfo.outputPath(`cue-editor-basic-${theme}.png`) });
  await editor(page).getByTestId('ce-tab-commands').click();
}

test('a cue is edited, its commands reordered, tried out and removed, and the plan keeps it', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(60_000);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const { inputs } = await simState(vmixSim);
  await openPlan(page, inputs);

  // Clicking the row opens the editor on its commands; both themes are kept as pictures.
  await openEditor(page);
  await expect(editor(page).locator('.dialog-title')).toHaveText('✏️ Opener');
  await expect(editor(page).getByTestId('ce-tab-commands')).toHaveAttribute(
    'aria-selected',
    'true',
  );
  await screenshots(page, testInfo, 'dark');
  await editor(page).getByTestId('cue-editor-close').click();
  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  await openEditor(page);
  await screenshots(page, testInfo, 'light');

  // The opener's preview moves to the top.
  await entry(page, 'cmd-c').dragTo(entry(page, 'cmd-a'));
  await expect.poll(() => entryIds(page)).toEqual(['cmd-c', 'cmd-a', 'cmd-b', 'cmd-lb']);

  // One command, then all of them: vMix gets them in list order, the line break not at all.
  await clearSimRequests(vmixSim);
  await entry(page, 'cmd-b').getByTestId('ce-execute').click();
  await expect(toast(page, 'Command "Cut: Camera2" executed!')).toBeVisible();
  const executeAll = editor(page).getByTestId('ce-execute-all');
  await expect(executeAll).toHaveText('⚡ Execute All (3)');
  await executeAll.click();
  await expect(executeAll).toHaveText('⚠️ Click Again!');
  await executeAll.click();
  await expect(toast(page, '✅ 3 Commands Command executed!')).toBeVisible();
  expect(await received(vmixSim, inputs, ['PreviewInput', 'Cut', 'LineBreak'])).toEqual([
    'Cut Camera2',
    'PreviewInput Opener.mp4',
    'PreviewInput Camera1',
    'Cut Camera2',
  ]);

  // Removing takes a second click.
  const remove = entry(page, 'cmd-a').getByTestId('ce-remove');
  await remove.click();
  await expect(remove).toHaveText('💥');
  await expect(entry(page, 'cmd-a')).toHaveCount(1);
  await remove.click();
  await expect(entry(page, 'cmd-a')).toHaveCount(0);

  // Basic Data: a length typed by hand in minutes, written as what it was understood as, and a
  // new graphics text.
  await editor(page).getByTestId('ce-tab-basic').click();
  const length = editor(page).getByTestId('ce-duration');
  await length.fill('90');
  await length.blur();
  await expect(length).toHaveValue('1:30:00');
  await expect(editor(page).getByTitle('Valid')).toBeVisible();
  await editor(page).getByTestId('ce-live-grafik').fill('Opener live');
  await expect(editor(page).getByTestId('ce-unsaved')).toHaveText('⚠️ Unsaved changes!');

  await editor(page).getByTestId('ce-save').click();
  await expect(editor(page)).toHaveCount(0);
  const row = page.locator('tr[data-cue-id="c1"]');
  await expect(row.locator('td.tl-grafik')).toHaveText('Opener live');
  await expect(row.locator('td.tl-time')).toContainText('(1:30:00)');
  await expect(row).toHaveAttribute('data-selected', 'true');

  // The plan as stored: saved through the page-drawn dialog and read back from the file.
  const path = join(backend.documents, 'Edited.cuvelo');
  await page.keyboard.press('Control+Shift+S');
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(toast(page, 'successfully saved')).toBeVisible();
  const saved = await readFile(path, 'utf8');
  expect(saved).toContain('live_grafik: Opener live');
  expect(saved).toMatch(/laenge: "?1:30:00"?/);
  expect(saved).not.toContain('cmd-a');
  const order = ['cmd-c', 'cmd-b', 'cmd-lb'].map((id) => saved.indexOf(`id: ${id}`));
  expect(order.every((at) => at > 0)).toBe(true);
  expect([...order].sort((a, b) => a - b)).toEqual(order);
  // That the length was typed is part of the cue; UI-only fields never reach the file.
  expect(saved).toContain('manualDuration: true');
  expect(saved).not.toContain('aufzeichnung');

  // Saved with the backend too: reopening the file gives the edited cue.
  const reopened = await call(page, 'LoadPlanFromPath', path);
  expect(reopened.cues[0]).toMatchObject({
    live_grafik: 'Opener live',
    laenge: '1:30:00',
    manualDuration: true,
  });
  expect(reopened.cues[0]!.vmixCommands?.map((c) => c.id)).toEqual(['cmd-c', 'cmd-b', 'cmd-lb']);
});
