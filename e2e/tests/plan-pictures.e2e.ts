import { join } from 'node:path';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import {
  byTitle,
  clearSimRequests,
  emptyCue,
  simRequests,
  simState,
  THUMBNAIL,
  vmixCommand,
} from '../simPlan';

// A plan file is outside input: its thumbnails and logo must never become requests of the page.
// Every value below would be one if it reached an <img>: a vMix function through the page's own
// pass-through (which carries the access cookie), or an address anywhere.
test('opening a plan and its cue editor loads nothing its pictures name', async ({
  page,
  backend,
  vmixSim,
}) => {
  const requested: string[] = [];
  page.on('request', (request) => requested.push(request.url()));
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');

  const { inputs } = await simState(vmixSim);
  const camera = byTitle({ inputs }, 'Camera1');
  const opener = byTitle({ inputs }, 'Opener.mp4');
  const fadeToBlack = `/vmix/127.0.0.1:${vmixSim.httpPort}/api/?Function=FadeToBlack`;
  const elsewhere = 'http://127.0.0.9:8088/track.png';
  const hostile = [
    fadeToBlack,
    `http://127.0.0.1:${vmixSim.httpPort}/api/?Function=FadeToBlack`,
    elsewhere,
    '//127.0.0.9:8088/relative.png',
    `data:text/html;base64,${Buffer.from('<img src="http://127.0.0.9:8088/html.png">').toString('base64')}`,
  ];
  const logo =
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">' +
    '<image href="http://127.0.0.9:8088/logo.png" width="10" height="10"/>' +
    `<script>fetch('${fadeToBlack}')</script></svg>`;
  const plan = {
    name: 'Hostile',
    description: '',
    header: { sendung: 'Hostile', termine: [], custom_logo: logo },
    cues: [
      {
        ...emptyCue,
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        live_grafik: 'Opener',
        vmixCommands: [
          ...hostile.map((thumbnail, i) => ({
            ...vmixCommand(`cmd-bad-${i}`, 'PreviewInput', camera),
            thumbnail,
            vmixInputData: { key: camera.key, number: camera.number, thumbnail },
          })),
          { ...vmixCommand('cmd-good', 'PreviewInput', opener), thumbnail: THUMBNAIL },
        ],
        transportButtons: hostile.map((thumbnail, i) => ({
          id: `tb-${i}`,
          commandId: 'Play',
          name: 'Play',
          icon: '▶',
          inputNumber: opener.number,
          inputKey: opener.key,
          category: 'transport',
          thumbnail,
        })),
      },
    ],
  };
  const nothingLoaded = async (stage: string) => {
    expect(
      requested.filter((url) => url.includes('127.0.0.9')),
      stage,
    ).toEqual([]);
    expect(
      requested.filter((url) => url.includes('FadeToBlack')),
      stage,
    ).toEqual([]);
    const functions = (await simRequests(vmixSim)).map((r) => r.function).filter(Boolean);
    expect(functions, stage).not.toContain('FadeToBlack');
  };
  const path = join(backend.documents, 'Hostile.cuvelo');
  await call(page, 'SavePlanToPath', plan as never, path);
  await clearSimRequests(vmixSim);
  requested.length = 0;

  // Opened as an operator opens a file: the dialog, the backend's reader, the timeline.
  await page.getByTestId('welcome-open').click();
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  const loaded = (img: ReturnType<typeof page.locator>) =>
    expect
      .poll(() => img.evaluate((el) => (el as HTMLImageElement).naturalWidth))
      .toBeGreaterThan(0);
  // The real picture shows, so the row's pictures have all been drawn.
  await loaded(page.locator('[data-command-id="cmd-good"] img'));
  await expect(page.locator('[data-command-id^="cmd-bad-"]')).toHaveCount(hostile.length);
  await expect(page.locator('[data-command-id^="cmd-bad-"] img')).toHaveCount(0);
  await nothingLoaded('timeline');

  // The cue editor draws the same commands.
  await page.locator('tr[data-cue-id="c1"] td.tl-grafik').click();
  const editor = page.getByTestId('cue-editor');
  await loaded(editor.locator('[data-command-id="cmd-good"] img'));
  await expect(editor.locator('[data-command-id^="cmd-bad-"] img')).toHaveCount(0);
  await nothingLoaded('cue editor');
  await editor.getByTestId('cue-editor-close').click();

  // The logo is shown as a picture of its own, never as markup.
  await page.getByTestId('open-plan-data').click();
  await loaded(page.getByTestId('plan-data-logo-preview').locator('img'));
  await expect(page.locator('svg image, svg script')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await nothingLoaded('plan data');
});
