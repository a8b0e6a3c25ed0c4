import type { Page } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, emptyCue, simState, vmixCommand } from '../simPlan';

type Command = ReturnType<typeof vmixCommand> & { savedDurationMs?: number };

async function openCue(page: Page, laenge: string, commands: Command[]) {
  await call(page, 'EmitTestEvent', 'file-opened', {
    name: 'Held',
    description: '',
    header: { sendung: 'Held', von: '20:00:00', termine: [] },
    cues: [
      { ...emptyCue, id: 'c1', pos: 1, laenge, live_grafik: 'Interview', vmixCommands: commands },
    ],
  });
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
}

const setFault = async (sim: VmixSim, fault: object) => {
  const res = await fetch(`${sim.origin}/sim/fault`, {
    method: 'POST',
    body: JSON.stringify(fault),
  });
  expect(res.status).toBe(200);
};

const button = (page: Page, id: string) =>
  page.locator(`[data-testid="cmd-button"][data-command-id="${id}"]`);

test('a cue whose clip outlasts its length says what it waits for and how long it is over', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(60_000);
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  // A Cut to a camera holds the run for a still's 5 s; the clip then plays 12 s of a 0:03 cue.
  await openCue(page, '0:03', [
    vmixCommand('cam', 'Cut', byTitle(state, 'Camera1')),
    { ...vmixCommand('clip', 'Fade', byTitle(state, 'Opener.mp4')), savedDurationMs: 12_000 },
  ]);

  // When each command goes out: in the row's tooltips and in the cue editor alike.
  await expect(button(page, 'cam')).toHaveAttribute(
    'title',
    /Goes out \+0:00 after the cue starts/,
  );
  await expect(button(page, 'clip')).toHaveAttribute(
    'title',
    /Goes out \+0:05 after the cue starts/,
  );
  await page.locator('tr[data-cue-id="c1"] td.tl-grafik').click();
  await expect(page.getByTestId('ce-offset')).toHaveText(['+0:00', '+0:05']);
  await page.getByTestId('cue-editor-close').click();

  await page.keyboard.press('p');
  const row = page.locator('tr[data-cue-id="c1"]');
  await expect(row.getByTestId('held-wait')).toHaveText(/waiting for Camera1 — 0:0\d left/, {
    timeout: 10_000,
  });
  await expect(row.getByTestId('held-wait')).toHaveText(/waiting for Opener\.mp4 — 0:1\d left/, {
    timeout: 10_000,
  });
  await expect(row.getByTestId('held-over')).toHaveText(/^\+0:0[3-9] over$/);
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 5000 });
  await row.screenshot({ path: testInfo.outputPath('held-cue.png') });
  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  await row.screenshot({ path: testInfo.outputPath('held-cue-light.png') });
  await expect(row.getByTestId('held-over')).toHaveText(/^\+0:1\d over$/, { timeout: 10_000 });
  await page.getByTestId('playback-stop').click();
  await expect(row.getByTestId('countdown')).toHaveCount(0);
});

test('a vMix that answers 3 s late holds the cue "waiting for vMix to answer" and is named in the header', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(60_000);
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  await openCue(page, '0:01', [
    vmixCommand('cut', 'CutDirect', byTitle(state, 'Camera2')),
    vmixCommand('back', 'CutDirect', byTitle(state, 'Camera1')),
  ]);
  await expect(page.getByTestId('vmix-slow')).toHaveCount(0);

  await setFault(vmixSim, { delayMs: 3000 });
  await page.keyboard.press('p');
  const row = page.locator('tr[data-cue-id="c1"]');
  await expect(row.getByTestId('held-wait')).toHaveText('⏳ waiting for vMix to answer', {
    timeout: 5000,
  });
  await expect(row.getByTestId('held-over')).toHaveText(/^\+0:0\d over$/);
  const slow = page.getByTestId('vmix-slow');
  await expect(slow).toHaveText(/^🐢 vMix slow: answers 3\.\d s late$/, { timeout: 10_000 });
  await page.getByTestId('timeline').screenshot({ path: testInfo.outputPath('vmix-slow.png') });

  // vMix keeps time again: a few seconds of quick answers and the header says nothing.
  await expect(page.getByTestId('play-toggle')).toHaveAttribute('data-playing', 'false', {
    timeout: 15_000,
  });
  await setFault(vmixSim, { delayMs: 0 });
  await button(page, 'cut').click();
  await expect(slow).toHaveText(/answers 3\.\d s late/);
  await expect(slow).toHaveCount(0, { timeout: 10_000 });
});
