import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, emptyCue, simState, vmixCommand } from '../simPlan';

test('a page whose backend dies says so, stops auto-playback and keeps the plan', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(60_000);
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  const cams = [byTitle(state, 'Camera1'), byTitle(state, 'Camera2')];
  // Six cues of two seconds: the run is still going long after the backend is gone.
  const cues = Array.from({ length: 6 }, (_, i) => ({
    ...emptyCue,
    id: `c${i + 1}`,
    pos: i + 1,
    laenge: '0:02',
    live_grafik: `Cue ${i + 1}`,
    vmixCommands: [vmixCommand(`cut-${i + 1}`, 'Cut', cams[i % 2]!)],
  }));
  await call(page, 'EmitTestEvent', 'file-opened', {
    name: 'Alone',
    description: '',
    header: { sendung: 'Alone', von: '20:00:00', termine: [] },
    cues,
  });
  const rows = page.getByTestId('cue-row');
  await expect(rows).toHaveCount(6);
  const badge = page.getByTestId('vmix-connection');
  await expect(badge).toHaveAttribute('data-connected', 'true');
  await expect(page.getByTestId('connection-status')).toContainText('🟢');

  await page.keyboard.press('p');
  const play = page.getByTestId('play-toggle');
  await expect(play).toHaveAttribute('data-playing', 'true');
  await expect(page.locator('tr[data-cue-id="c1"]')).toHaveAttribute('data-playing', 'true');

  // Every failure toast from here on, whether or not it is still on screen when looked for.
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { failedToasts: string[] }).failedToasts = seen;
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node instanceof HTMLElement && node.matches('[data-testid="toast"]'))
            if (/failed|fetch/i.test(node.textContent ?? '')) seen.push(node.textContent ?? '');
    }).observe(document.body, { childList: true, subtree: true });
  });
  await backend.kill();

  const banner = page.getByTestId('backend-lost-banner');
  await expect(banner).toBeVisible({ timeout: 10_000 });
  await expect(banner).toContainText("Stagora's backend is not running");
  await expect(play).toHaveAttribute('data-playing', 'false');
  await expect(badge).toHaveAttribute('data-connected', 'false');
  await expect(badge).toHaveText('vMix Disconnected');
  await expect(page.getByTestId('connection-status')).toContainText('🔴');

  // Three more cue lengths: a run that went on would have failed a cue in each.
  const failedAtStop = await page.evaluate(
    () => (window as unknown as { failedToasts: string[] }).failedToasts.length,
  );
  // At most the cue whose send was under way when the backend died.
  expect(failedAtStop).toBeLessThanOrEqual(2);
  await page.waitForTimeout(6000);
  const failed = await page.evaluate(
    () => (window as unknown as { failedToasts: string[] }).failedToasts,
  );
  expect(failed.slice(failedAtStop)).toEqual([]);

  // The plan stays, and so does the banner: it does not go away by itself.
  await expect(rows).toHaveCount(6);
  await expect(page.getByTestId('header-plan-name')).toContainText('Alone');
  await expect(banner).toBeVisible();
});
