import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from '../fixtures';

async function answerFileDialog(page: Page, path: string) {
  const dialog = page.getByTestId('host-dialog');
  await expect(dialog).toBeVisible();
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(dialog).toBeHidden();
}

test('a plan is created, edited, saved as, closed and reopened from the recent list', async ({
  page,
  backend,
}, testInfo) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('welcome-screen')).toBeVisible();

  // New plan through the plan-name dialog.
  await page.getByTestId('welcome-create').click();
  await page.getByTestId('plan-name-input').fill('  Draft  ');
  await page.getByTestId('plan-name-save').click();
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 Draft');
  await expect(page.getByTestId('modified-dot')).toBeVisible();
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Plan "Draft" successfully created!' }),
  ).toBeVisible();

  // Plan data: show name, date and times; the length follows the times.
  await page.getByTestId('open-plan-data').click();
  const data = page.getByTestId('plan-data-dialog');
  await data.getByTestId('plan-data-sendung').fill('Morning Magazine');
  await data.getByTestId('plan-data-datum').fill('2025-12-24');
  await data.getByTestId('plan-data-von').fill('20:15');
  await data.getByTestId('plan-data-bis').fill('21:45');
  await expect(data.getByTestId('plan-data-laenge')).toHaveValue('1:30:00');
  await data.getByTestId('plan-data-add-contact').click();
  await page.screenshot({ path: testInfo.outputPath('plan-data-dialog.png') });
  await page.keyboard.press('Escape');
  await expect(data).toBeHidden();

  // Save As through the page-drawn dialog: the plan takes the file's name.
  const path = join(backend.documents, 'Morning Show.cuvelo');
  await page.getByTestId('save-menu').click();
  await page.getByTestId('menu-save-as').click();
  await answerFileDialog(page, path);
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Plan "Morning Show" successfully saved!' }),
  ).toBeVisible();
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 Morning Show');
  await expect(page).toHaveTitle('Cuvelo - Morning Show.cuvelo');
  const saved = await readFile(path, 'utf8');
  expect(saved).toContain('name: Morning Show');
  expect(saved).toContain('sendung: Morning Magazine');
  expect(saved).toContain('datum: 24.12.2025');
  expect(saved).toMatch(/laenge: "?1:30:00"?/);
  expect(saved).toContain('name: Contact 1');

  // Close; the welcome screen lists the file; reopening brings the data back.
  await page.getByTestId('close-plan').click();
  await expect(page.getByTestId('welcome-screen')).toBeVisible();
  await expect(page.getByTestId('toast').filter({ hasText: 'Plan closed' })).toBeVisible();
  const recent = page.getByTestId('welcome-recent').filter({ hasText: 'Morning Show.cuvelo' });
  await expect(recent).toBeVisible();
  await recent.click();
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 Morning Show');
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Plan loaded: Morning Show.cuvelo' }),
  ).toBeVisible();
  await page.getByTestId('open-plan-data').click();
  await expect(page.getByTestId('plan-data-sendung')).toHaveValue('Morning Magazine');
  await expect(page.getByTestId('plan-data-datum')).toHaveValue('24/12/2025');
  await page.keyboard.press('Escape');
  await page.mouse.move(800, 900);
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 10_000 });

  await page.screenshot({ path: testInfo.outputPath('main-view-dark.png') });
  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 10_000 });
  await page.screenshot({ path: testInfo.outputPath('main-view-light.png') });
});

test('a brand-new plan shows the unsaved mark and closing it asks first', async ({
  page,
  backend,
}) => {
  await page.goto(backend.url);
  await page.getByTestId('welcome-create').click();
  await page.getByTestId('plan-name-input').fill('Fresh');
  await page.getByTestId('plan-name-save').click();
  await expect(page.getByTestId('modified-dot')).toBeVisible();

  // "No", then "No" again (the questions speak the UI language): the plan stays open, still marked.
  const dialog = page.getByTestId('host-dialog');
  const answer = async (caption: string) => {
    await dialog.getByTestId('host-dialog-button').filter({ hasText: caption }).click();
  };
  await page.getByTestId('close-plan').click();
  await expect(dialog.getByTestId('host-dialog-title')).toHaveText('Unsaved changes');
  await answer('No');
  await expect(dialog.getByTestId('host-dialog-title')).toHaveText('Close without saving?');
  await answer('No');
  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 Fresh');
  await expect(page.getByTestId('modified-dot')).toBeVisible();

  // "No", then "Yes": closed without saving.
  await page.getByTestId('close-plan').click();
  await answer('No');
  await expect(dialog.getByTestId('host-dialog-title')).toHaveText('Close without saving?');
  await answer('Yes');
  await expect(page.getByTestId('welcome-screen')).toBeVisible();
});

test('a quick save that cannot write says why, offers Save As, and a cancel keeps the mark', async ({
  page,
  backend,
}) => {
  await page.goto(backend.url);
  await page.getByTestId('welcome-create').click();
  await page.getByTestId('plan-name-input').fill('Late Show');
  await page.getByTestId('plan-name-save').click();
  const folder = join(backend.documents, 'shows');
  await mkdir(folder);
  const path = join(folder, 'Late Show.cuvelo');
  await page.getByTestId('save-menu').click();
  await page.getByTestId('menu-save-as').click();
  await answerFileDialog(page, path);
  await expect(page.getByTestId('modified-dot')).toBeHidden();

  const edit = async (sendung: string) => {
    await page.getByTestId('open-plan-data').click();
    await page.getByTestId('plan-data-sendung').fill(sendung);
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('modified-dot')).toBeVisible();
  };
  await edit('Late Magazine');

  // Root writes into read-only folders, so the failures made here are ones no user escapes: the
  // folder removed, then a file where the folder was.
  const failures: Array<[string, () => Promise<void>, string]> = [
    ['removed', () => rm(folder, { recursive: true }), 'No such file or directory'],
    ['a file', () => writeFile(folder, 'not a folder'), 'Not a directory'],
  ];
  const dialog = page.getByTestId('host-dialog');
  for (const [what, breakFolder, reason] of failures) {
    await breakFolder();
    await page.keyboard.press('Control+s');
    const toast = page
      .getByTestId('toast')
      .filter({ hasText: `Could not save Late Show.cuvelo: create ${path}: ${reason}` });
    await expect(toast, what).toBeVisible();
    await expect(dialog.getByTestId('host-dialog-path')).toBeVisible();
    await dialog.getByTestId('host-dialog-cancel').click();
    await expect(dialog).toBeHidden();
    await expect(page.getByTestId('modified-dot'), what).toBeVisible();
    await expect(page).toHaveTitle('Cuvelo - Late Show.cuvelo •');
    await expect(page.getByTestId('toast'), what).toHaveCount(1);
    await toast.click();
    await expect(page.getByTestId('toast')).toHaveCount(0);
  }

  // With the folder back, the same key saves to the same file and the mark goes.
  await rm(folder);
  await mkdir(folder);
  await page.keyboard.press('Control+s');
  await expect(page.getByTestId('toast').filter({ hasText: 'Plan saved' })).toBeVisible();
  await expect(page.getByTestId('modified-dot')).toBeHidden();
  expect(await readFile(path, 'utf8')).toContain('sendung: Late Magazine');
});
