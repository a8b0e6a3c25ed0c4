import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import {
  byTitle,
  clearSimRequests,
  emptyCue,
  simRequests,
  simState,
  vmixCommand,
} from '../simPlan';

test('a Cut vMix answers too late is not called failed and is never sent again', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(90_000);
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  const cams = ['Camera1', 'Camera2', 'Black'].map((title) => byTitle(state, title));
  await call(page, 'EmitTestEvent', 'file-opened', {
    name: 'Late',
    description: '',
    header: { sendung: 'Late', von: '20:00:00', termine: [] },
    cues: cams.map((cam, i) => ({
      ...emptyCue,
      id: `c${i + 1}`,
      pos: i + 1,
      laenge: '1:00',
      live_grafik: cam.title,
      vmixCommands: [vmixCommand(`cut-${i + 1}`, 'Cut', cam)],
    })),
  });
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  await clearSimRequests(vmixSim);

  // vMix busy: every answer comes 8 s late, after both roads' 5 s time-out.
  const delayed = await fetch(`${vmixSim.origin}/sim/fault`, {
    method: 'POST',
    body: JSON.stringify({ delayMs: 8000 }),
  });
  expect(delayed.status).toBe(200);

  for (const i of [1, 2, 3]) await page.locator(`[data-command-id="cut-${i}"]`).click();
  for (const cam of cams) {
    await expect(
      page.getByTestId('toast').filter({
        hasText: `vMix did not answer Cut: ${cam.title} within 5 s — it may still have carried it out. Not sent again.`,
      }),
    ).toBeVisible({ timeout: 10_000 });
  }
  await expect(
    page.getByTestId('toast').filter({ hasText: /failed|nicht erreichbar/i }),
  ).toHaveCount(0);

  // The backend's road gives up after 5 s too, with the text the page recognises.
  await expect(
    call(page, 'SendVmixCommand', 'main', 'Cut', { Input: cams[0]!.key }),
  ).rejects.toThrow(/Operation timed out after \d+ milliseconds/);

  // vMix carried all of them out, late, each as it arrived: every Cut once. A second send of
  // any of them would have gone out before the backend's, and be logged before it.
  const cuts = async () =>
    (await simRequests(vmixSim))
      .filter((r) => r.function?.toLowerCase() === 'cut')
      .map((r) => new URLSearchParams(r.path.split('?')[1] ?? '').get('Input'));
  await expect
    .poll(async () => (await cuts()).length, { timeout: 20_000 })
    .toBeGreaterThanOrEqual(4);
  expect((await cuts()).sort()).toEqual([...cams.map((cam) => cam.key), cams[0]!.key].sort());
  expect((await simState(vmixSim)).active).toBe(cams[0]!.number);
});
