import type { Page } from '@playwright/test';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';

/** Calls a backend operation from the page, with the page's own session. */
async function callFromPage(page: Page, name: string, args: unknown[]) {
  return page.evaluate(
    async ([n, a]) => {
      const res = await fetch('/bridge/call', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: n, args: a }),
      });
      return res.status;
    },
    [name, args] as const,
  );
}

test('quitting while Stay Awake is on is refused through a host dialog', async ({
  page,
  backend,
}, testInfo) => {
  await page.goto(backend.url);
  await expect(page.getByTestId('main-view')).toBeVisible();
  expect(await callFromPage(page, 'SetStayAwakeActive', [true])).toBe(200);

  await page.getByTestId('quit-button').click();
  const dialog = page.getByTestId('host-dialog');
  await expect(dialog).toBeVisible();
  await expect(dialog).toHaveAttribute('data-kind', 'warning');
  await expect(dialog.getByTestId('host-dialog-title')).toHaveText('Cannot Quit');
  const message = dialog.getByTestId('host-dialog-message');
  await expect(message).toContainText('Cannot quit while Stay Awake is active.');
  await expect(message).toContainText(
    'Please disable the Stay Awake button (☕) in the timeline first.',
  );
  await page.screenshot({ path: testInfo.outputPath('cannot-quit-dialog.png') });

  const answer = page.waitForRequest((req) => new URL(req.url()).pathname === '/bridge/dialog');
  await dialog.getByRole('button', { name: 'OK' }).click();
  expect((await answer).postDataJSON()).toMatchObject({ answer: 'OK' });

  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('quit-status')).toContainText('Quit refused');
  await expect(page.getByTestId('closed-screen')).toHaveCount(0);
  // The backend's quit wrote the refusal once, as it does for the desktop window's close.
  const lines = await call(page, 'GetRecentLogEntries', 50);
  expect(lines.filter((line) => line.includes('Quit blocked'))).toEqual([
    expect.stringContaining('[QUIT BLOCK] ⚠️ Quit blocked - Stay Awake is active'),
  ]);

  // Still running and still answering.
  expect(await callFromPage(page, 'SetStayAwakeActive', [false])).toBe(200);
});

test('quitting with Stay Awake off closes the app', async ({ page, backend }) => {
  await page.goto(backend.url);
  await expect(page.getByTestId('main-view')).toBeVisible();
  await page.getByTestId('quit-button').click();
  await expect(page.getByTestId('closed-screen')).toHaveText('Stagora has been closed.');
  const code = await Promise.race([
    backend.exited,
    new Promise<'running'>((r) => setTimeout(() => r('running'), 10_000)),
  ]);
  expect(code).not.toBe('running');
});

test('the quit question about unsaved changes speaks the UI language, and Cancel keeps the app running', async ({
  page,
  backend,
}) => {
  await page.goto(backend.url);
  await expect(page.getByTestId('main-view')).toBeVisible();
  const plan = await call(page, 'CreateNewPlan', 'Evening Show');
  await call(page, 'MarkPlanAsModified', plan);

  await page.getByTestId('quit-button').click();
  const dialog = page.getByTestId('host-dialog');
  await expect(dialog).toHaveAttribute('data-kind', 'question');
  await expect(dialog.getByTestId('host-dialog-title')).toHaveText('Unsaved changes');
  await expect(dialog.getByTestId('host-dialog-message')).toHaveText(
    'Do you want to save before quitting?',
  );
  await expect(dialog.getByTestId('host-dialog-button')).toHaveText(['Yes', 'No', 'Cancel']);

  const answer = page.waitForRequest((req) => new URL(req.url()).pathname === '/bridge/dialog');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  expect((await answer).postDataJSON()).toMatchObject({ answer: 'Cancel' });
  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('quit-status')).toContainText('Quit refused');
  await expect(page.getByTestId('closed-screen')).toHaveCount(0);
  // Nothing else happened: the plan is still unsaved and the backend still answers.
  expect(await call(page, 'HasUnsavedChanges')).toBe(true);
});
