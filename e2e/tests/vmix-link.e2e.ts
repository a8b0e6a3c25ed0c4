import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from '../fixtures';

/** Clicks Refresh and waits for the page's own probe of vMix to come back. */
async function refreshOnce(page: Page, port: number) {
  const probe = page.waitForResponse(
    (res) => new URL(res.url()).pathname === `/vmix/127.0.0.1:${port}/api/`,
  );
  await page.getByTestId('refresh-vmix').click();
  await probe;
}

test('the connection state follows the web port of vmix-sim going away and coming back', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(60_000);
  await page.goto(backend.url);
  const badge = page.getByTestId('vmix-connection');
  const status = page.getByTestId('welcome-vmix-status');
  await expect(badge).toHaveAttribute('data-connected', 'true');
  await expect(status).toHaveText('vMix Main: Connected');
  await expect(page.getByTestId('system-status')).toContainText('Version: 27.0.0.81');

  // Only the web port goes (the TCP feed stays): the refresh's own rule decides.
  const refused = await fetch(`${vmixSim.origin}/sim/fault`, {
    method: 'POST',
    body: JSON.stringify({ refuseMs: 8000 }),
  });
  expect(refused.status).toBe(200);
  // Two failed probes in a row keep the instance connected; the third one disconnects it.
  await refreshOnce(page, vmixSim.httpPort);
  await refreshOnce(page, vmixSim.httpPort);
  await expect(badge).toHaveAttribute('data-connected', 'true');
  await refreshOnce(page, vmixSim.httpPort);
  await expect(badge).toHaveAttribute('data-connected', 'false');
  await expect(status).toHaveText('vMix Main: Disconnected');

  // The reconnect probe (every 10 s) finds it again once the port listens again.
  await expect(badge).toHaveAttribute('data-connected', 'true', { timeout: 25_000 });
  await expect(status).toHaveText('vMix Main: Connected');
  await expect(page.getByTestId('toast').filter({ hasText: 'vMix inputs reloaded' })).toBeVisible();
});

test('the language chosen in the settings changes the visible texts', async ({
  page,
  backend,
}, testInfo) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByText('Welcome to Stagora')).toBeVisible();
  await expect(page.getByTestId('open-settings')).toHaveText('⚙️ Settings');

  await page.getByTestId('open-settings').click();
  await page.screenshot({ path: testInfo.outputPath('settings-general.png') });
  await page.getByTestId('settings-tab-vmix').click();
  await page.screenshot({ path: testInfo.outputPath('settings-vmix.png') });
  await page.getByTestId('settings-tab-general').click();
  await page.getByTestId('settings-language').selectOption('DE');
  await page.getByTestId('settings-save').click();
  await expect(page.getByTestId('settings-dialog')).toBeHidden();
  await expect(page.getByText('Willkommen bei Stagora')).toBeVisible();
  await expect(page.getByTestId('open-settings')).toHaveText('⚙️ Einstellungen');

  await page.getByTestId('open-settings').click();
  await page.getByTestId('settings-language').selectOption('FR');
  await page.getByTestId('settings-save').click();
  await expect(page.getByTestId('welcome-create')).not.toHaveText('📄 Create new plan');
  await expect(page.getByTestId('welcome-create')).not.toHaveText('📄 Neuen Plan erstellen');
});

test('a mock file saved from vMix stands in for it once it is gone', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const badge = page.getByTestId('vmix-connection');
  await expect(badge).toHaveAttribute('data-connected', 'true');

  await page.getByTestId('open-settings').click();
  await page.getByTestId('settings-tab-vmix').click();
  await expect(page.getByTestId('settings-mock-badge')).toHaveText('🔴 LIVE MODE');
  await page.getByTestId('settings-mock-save').click();
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Mock with preview images saved!' }),
  ).toBeVisible();
  const folder = join(backend.home, 'Documents', 'Cuvelo', 'mock');
  const [file] = await readdir(folder);
  expect(file).toBeDefined();

  await vmixSim.stop();
  await page.getByTestId('settings-mock-load').click();
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(join(folder, file!));
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('settings-mock-badge')).toHaveText('📁 MOCK MODE');
  await page.getByTestId('settings-cancel').click();

  // The inputs now come from the file, and the instance counts as connected.
  await expect(badge).toContainText('MOCK MODE');
  await expect(badge).toHaveAttribute('data-connected', 'true');
  await expect(page.getByTestId('input-list')).toContainText('Camera1');
});
