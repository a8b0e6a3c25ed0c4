import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { promisify } from 'node:util';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, clearSimRequests, emptyCue, simRequests, simState } from '../simPlan';

const panel = (page: Page) => page.getByTestId('side-panel-vmix');
const line = (page: Page, title: string) =>
  panel(page).getByTestId('ib-line').filter({ hasText: title });
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });

/**
 * A line's picture once it has one: a JPEG data URL from the thumbnail server or the mock file.
 * The program's own server listens 3 s after start, and the page learns of it within 10 s.
 */
async function expectPicture(lineLocator: Locator) {
  await expect(lineLocator.getByTestId('ib-picture')).toHaveAttribute(
    'src',
    /^data:image\/jpeg;base64,/,
    { timeout: 25000 },
  );
}

test('the input browser lists vMix by kind with pictures, searches, previews and cuts', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  const heads = panel(page).getByTestId('ib-group-head');
  // vmix-sim's show: Black, two cameras, a clip, a logo, a list, a title, replay and a microphone.
  await expect(heads).toHaveText([
    '▼ 📹 Cameras (2)',
    '▶ 🎬 Videos (3)',
    '▶ 📝 Graphics (3)',
    '▶ 🔊 Audio (1)',
  ]);
  await expect(panel(page)).toContainText('🎬 vMix Main (9 Inputs)');
  await panel(page).getByTestId('ib-expand').click();
  await expect(panel(page).getByTestId('ib-line')).toHaveCount(9);
  for (const title of ['Camera1', 'Opener.mp4', 'Logo.png']) await expectPicture(line(page, title));
  // Two stills of one run differ: each input's picture is its own.
  const pictures = await Promise.all(
    ['Camera1', 'Camera2'].map((title) =>
      line(page, title).getByTestId('ib-picture').getAttribute('src'),
    ),
  );
  expect(pictures[0]).not.toBe(pictures[1]);
  await expect(panel(page).getByTestId('ib-status')).toContainText('📸 Thumbnail Server active |');
  // The list's three items, each a drag source of its own.
  await expect(panel(page).getByTestId('ib-item')).toHaveText([
    /Interview\.mp4/,
    /Trailer\.mp4/,
    /Sponsor\.mov/,
  ]);
  await panel(page).screenshot({ path: testInfo.outputPath('input-browser.png') });
  await testInfo.attach('input-browser.png', {
    path: testInfo.outputPath('input-browser.png'),
    contentType: 'image/png',
  });

  await panel(page).getByTestId('ib-search').fill('cam');
  await expect(panel(page).getByTestId('ib-line')).toHaveText([/Camera1/, /Camera2/]);
  await expect(panel(page).getByTestId('ib-found')).toHaveText('Found inputs: 2');
  await panel(page).getByTestId('ib-search-clear').click();

  // A click puts the input into vMix's preview; ✂️ cuts the clip to program.
  await clearSimRequests(vmixSim);
  const camera1 = byTitle(state, 'Camera1');
  await line(page, 'Camera1').locator('.ib-title').click();
  await expect(toast(page, '👁️ Camera1 → Preview (MAIN)')).toBeVisible();
  await expect.poll(async () => (await simState(vmixSim)).preview).toBe(camera1.number);
  await expect(line(page, 'Camera1')).toHaveClass(/preview/);

  const opener = byTitle(state, 'Opener.mp4');
  await line(page, 'Opener.mp4').getByTestId('ib-cut').click();
  await expect(toast(page, '✂️ Opener.mp4 → Program (MAIN)')).toBeVisible();
  await expect.poll(async () => (await simState(vmixSim)).active).toBe(opener.number);
  await expect(line(page, 'Opener.mp4')).toHaveClass(/program/);
  const sent = (await simRequests(vmixSim)).map((r) => r.path);
  expect(sent).toContainEqual(
    expect.stringContaining(`Function=PreviewInput&Input=${camera1.number}`),
  );
  expect(sent).toContainEqual(expect.stringContaining(`Function=Cut&Input=${opener.number}`));
  // The executor's road writes both to the command log.
  const { current } = await call(page, 'GetLogPaths');
  await expect
    .poll(async () => readFile(current, 'utf8'))
    .toMatch(
      /Command: PreviewInput \| Params: Input=\d+ [\s\S]*Command: Cut \| Params: Input=\d+ /,
    );
});

test("a video list's items show the lengths and pictures the thumbnail server makes of their files", async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  // Two short clips, made here by ffmpeg itself.
  const clips = [2, 3].map((seconds) => testInfo.outputPath(`clip${seconds}.mp4`));
  for (const [i, clip] of clips.entries())
    await promisify(execFile)('ffmpeg', [
      '-v',
      'error',
      '-f',
      'lavfi',
      '-i',
      `testsrc2=duration=${i + 2}:size=320x180:rate=25`,
      '-y',
      clip,
    ]);
  const scenario = await fetch(`${vmixSim.origin}/sim/scenario`, {
    method: 'PUT',
    body: JSON.stringify({
      inputs: [
        { type: 'Capture', title: 'Camera1' },
        { type: 'VideoList', title: 'Clips', items: clips },
      ],
    }),
  });
  expect(scenario.status).toBe(200);
  await page.goto(backend.url);
  await panel(page).getByTestId('ib-expand').click();
  const items = panel(page).getByTestId('ib-item');
  await expect(items).toHaveText([/^1.*clip2\.mp4/, /^2.*clip3\.mp4/]);
  await expect(items.locator('.ib-item-duration')).toHaveText(['0:02', '0:03'], {
    timeout: 30000,
  });
  await expect(items.locator('img')).toHaveCount(2, { timeout: 30000 });
  for (const img of await items.locator('img').all())
    await expect(img).toHaveAttribute('src', /^data:image\/jpeg;base64,/);
});

test('an input dragged from the browser onto a cue becomes a command with its picture', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await call(page, 'EmitTestEvent', 'file-opened', {
    name: 'Drag',
    description: '',
    header: { sendung: 'Drag', von: '20:15:00', termine: [] },
    cues: [{ ...emptyCue, id: 'c1', pos: 1, laenge: '', beitrag: 'Opening' }],
  });
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  await panel(page).getByTestId('ib-expand').click();
  const source = line(page, 'Logo.png');
  await expectPicture(source);
  const picture = await source.getByTestId('ib-picture').getAttribute('src');
  await source.dragTo(page.getByTestId('cue-row').getByTestId('segment-cell'));
  const made = page.getByTestId('cue-row').getByTestId('cmd-button');
  await expect(made).toHaveCount(1);
  const logo = byTitle(await simState(vmixSim), 'Logo.png');
  await expect(made).toHaveAttribute('data-command-id', new RegExp(`^cmd_cut_${logo.key}_\\d+$`));
  await expect(made.locator('img')).toHaveAttribute('src', picture!);
});

test('a mock file saved from vMix serves the browser once vMix is gone', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  page.on('dialog', (dialog) => void dialog.accept());
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await panel(page).getByTestId('ib-expand').click();
  await expect(panel(page).getByTestId('ib-line')).toHaveCount(9);
  await expectPicture(line(page, 'Opener.mp4'));

  await panel(page).getByTestId('ib-mock-save').click();
  await expect(toast(page, 'Mock with preview images saved!')).toBeVisible({ timeout: 20000 });
  const folder = join(backend.home, 'Documents', 'Cuvelo', 'mock');
  const [file] = (await readdir(folder)).filter((name) => name.endsWith('_with_thumbnails.json'));
  expect(file).toMatch(/^vmix_main_mock_.*_with_thumbnails\.json$/);

  await vmixSim.stop();
  await expect(panel(page).getByTestId('ib-offline')).toHaveText('🔴 vMix not connected', {
    timeout: 20000,
  });

  await panel(page).getByTestId('ib-mock-load').click();
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(join(folder, file!));
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(toast(page, `Mock file loaded successfully: ${file}`)).toBeVisible();
  await expect(panel(page).getByTestId('ib-mock-badge')).toHaveText('🎭 MOCK');
  await panel(page).getByTestId('ib-expand').click();
  // The same inputs, by kind and number.
  await expect(panel(page).getByTestId('ib-line').locator('.ib-title')).toHaveText([
    'Camera1',
    'Camera2',
    'Opener.mp4',
    'Clips - Interview.mp4',
    'Replay - A',
    'Black',
    'Logo.png',
    'Lower Third.gtzip',
    'Presenter Mic',
  ]);
  // The file carries pictures of clips, stills and lists: shown without vMix.
  for (const title of ['Opener.mp4', 'Logo.png', 'Clips - Interview.mp4'])
    await expectPicture(line(page, title));
  await expect(panel(page).getByTestId('ib-status')).toContainText(
    '📸 Thumbnails from the mock file |',
  );
  await panel(page).screenshot({ path: testInfo.outputPath('input-browser-mock.png') });

  // In mock mode a click sends nothing and says so.
  await line(page, 'Camera1').locator('.ib-title').click();
  await expect(toast(page, '🎭 👁️ Camera1 → Preview (MAIN MOCK)')).toBeVisible();
});
