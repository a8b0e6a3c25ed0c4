import type { Page } from '@playwright/test';
import { expect, test } from '../fixtures';

async function callOperation(page: Page, name: string, args: string) {
  await page.getByTestId('call-name').fill(name);
  await page.getByTestId('call-args').fill(args);
  await page.getByTestId('call-submit').click();
}

test('main screen talks to the backend both ways', async ({ page, backend }, testInfo) => {
  const emits: { name?: string; value?: unknown }[] = [];
  page.on('request', (req) => {
    if (req.method() === 'POST' && new URL(req.url()).pathname === '/bridge/emit') {
      emits.push(req.postDataJSON() as { name?: string; value?: unknown });
    }
  });

  await page.goto(backend.url);
  await expect(page.getByTestId('shell')).toBeVisible();
  await expect(page.getByTestId('transport-kind')).toHaveText('browser');
  await expect(page.getByTestId('connection-state')).toHaveText('live');

  // Stay Awake: the state shown is what GetStayAwakeActive reads back.
  const state = page.getByTestId('stay-awake-state');
  await expect(state).toHaveText('off');
  await page.getByTestId('stay-awake-toggle').click();
  await expect(state).toHaveText('on');
  await callOperation(page, 'GetStayAwakeActive', '[]');
  await expect(page.getByTestId('call-result')).toHaveText('true');

  // An unknown operation fails with the backend's message, inline and as a toast.
  await callOperation(page, 'NoSuchOperation', '[]');
  const error = page.getByTestId('call-error');
  await expect(error).toBeVisible();
  await expect(error).not.toBeEmpty();
  await expect(page.getByTestId('toast').filter({ hasText: 'NoSuchOperation' })).toBeVisible();

  // Backend → page: the test-only operation emits an event over the event stream.
  await callOperation(page, 'EmitTestEvent', '["e2e-ping", {"n": 42, "s": "ä"}]');
  const latest = page.getByTestId('event-item').first();
  await expect(latest).toHaveAttribute('data-event-name', 'e2e-ping');
  await expect(latest).toHaveAttribute('data-origin', 'backend');
  await expect(latest.getByTestId('event-value')).toHaveText('{"n":42,"s":"ä"}');

  // Page → backend: the emit is accepted and also reaches the page's own listeners.
  const accepted = page.waitForResponse(
    (res) =>
      new URL(res.url()).pathname === '/bridge/emit' &&
      res.request().postData()?.includes('e2e-hello') === true,
  );
  await page.getByTestId('emit-name').fill('e2e-hello');
  await page.getByTestId('emit-value').fill('[1, null]');
  await page.getByTestId('emit-submit').click();
  expect((await accepted).ok()).toBe(true);
  await expect(page.getByTestId('event-item').first()).toHaveAttribute(
    'data-event-name',
    'e2e-hello',
  );
  await expect(page.getByTestId('event-item').first()).toHaveAttribute('data-origin', 'page');

  // "dom-ready" went out exactly once, without a value, despite StrictMode.
  expect(emits.filter((e) => e.name === 'dom-ready')).toEqual([{ name: 'dom-ready' }]);

  await page.screenshot({ path: testInfo.outputPath('main-screen.png'), fullPage: true });
});
