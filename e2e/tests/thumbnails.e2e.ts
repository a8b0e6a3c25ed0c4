// Pictures in the plan against vmix-sim's stills, through the program's own thumbnail server:
// a dropped input and a builder command get theirs, and the plan-wide refresh fills the plan's
// without losing an edit made while it runs.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, dropInput, emptyCue, simState, THUMBNAIL, type SimInput } from '../simPlan';

const row = (page: Page, id: string) =>
  page.locator(`tr[data-testid="cue-row"][data-cue-id="${id}"]`);
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });
const JPEG_URL = /^data:image\/jpeg;base64,[A-Za-z0-9+/]+=*$/;

/** The picture an <img> shows, once it has loaded: its address and drawn size. */
async function drawn(img: Locator) {
  await expect
    .poll(() => img.evaluate((el) => (el as HTMLImageElement).naturalWidth))
    .toBeGreaterThan(0);
  return img.evaluate((el) => {
    const image = el as HTMLImageElement;
    return { src: image.src, width: image.naturalWidth, height: image.naturalHeight };
  });
}

/** A command as the builder or a drop stores it: with the input's data, without a picture. */
function inputCommand(id: string, input: SimInput) {
  return {
    id,
    name: `Cut: ${input.title}`,
    vmixCommand: 'Cut',
    vmixInput: input.key,
    inputKey: input.key,
    inputTitle: input.title,
    vmixInputData: { key: input.key, number: input.number, title: input.title, type: input.type },
    params: {},
    description: '',
    category: 'transition',
    apiCall: `Function=Cut&Input=${input.key}`,
    created: '',
  };
}

/** Saves `cues` as a plan file and opens it as the operator does, so that Ctrl+S writes it. */
async function openPlanFile(page: Page, documents: string, cues: object[]) {
  const path = join(documents, 'Pictures.cuvelo');
  const plan = {
    name: 'Pictures',
    description: '',
    header: { sendung: 'Pictures', von: '20:00:00', termine: [] },
    cues: cues.map((cue, i) => ({ ...emptyCue, pos: i + 1, laenge: '01:00', ...cue })),
  };
  await call(page, 'SavePlanToPath', plan as never, path);
  await page.getByTestId('welcome-open').click();
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('cue-row')).toHaveCount(cues.length);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  return path;
}

async function save(page: Page, path: string) {
  await page.keyboard.press('Control+s');
  await expect(toast(page, 'Plan saved')).toBeVisible();
  await expect(page.getByTestId('modified-dot')).toBeHidden();
  return readFile(path, 'utf8');
}

/** The stored `thumbnail` of each command, by id, from the YAML of a saved plan file. */
function savedPictures(yaml: string): Map<string, string> {
  const found = new Map<string, string>();
  let id = '';
  for (const line of yaml.split('\n')) {
    const idLine = /^\s*-?\s*id: "?([^"\s]+)"?$/.exec(line);
    if (idLine) id = idLine[1]!;
    const picture = /^\s*thumbnail: "?(data:[^"\s]+)"?$/.exec(line);
    if (picture && id) found.set(id, picture[1]!);
  }
  return found;
}

test('a dropped input and a builder command get the input picture vmix-sim made', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(60_000);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const state = await simState(vmixSim);
  const camera = byTitle(state, 'Camera1');
  const opener = byTitle(state, 'Opener.mp4');
  const path = await openPlanFile(page, backend.documents, [
    { id: 'c1', live_grafik: 'Opener', vmixCommands: [] },
    { id: 'c2', live_grafik: 'Talk', vmixCommands: [] },
  ]);

  // The input browser's drag of an input whose picture it has not loaded.
  await dropInput(page, 'c1', camera, { source: 'vmix_main', thumbnail: null });
  const made = row(page, 'c1').getByTestId('cmd-button');
  await expect(made).toHaveCount(1);
  const still = await drawn(made.locator('img'));
  expect(still.src).toMatch(JPEG_URL);
  // vmix-sim's 16:9 still of that input, scaled to the 320 px of the UI's pictures.
  expect([still.width, still.height]).toEqual([320, 180]);
  await row(page, 'c1').screenshot({ path: testInfo.outputPath('row-with-picture.png') });
  await testInfo.attach('row-with-picture', {
    path: testInfo.outputPath('row-with-picture.png'),
    contentType: 'image/png',
  });

  // The builder's command of another input: its preview and the command carry that input's still.
  await page.locator('tr[data-cue-id="c2"] td.tl-grafik').click();
  const editor = page.getByTestId('cue-editor');
  await editor.getByTestId('ce-add-first-command').click();
  const builder = page.getByTestId('command-builder');
  await page.keyboard.type('cut');
  await builder.locator('[role="option"][data-id="Cut"]').click();
  await builder.getByTestId('builder-input').selectOption(`main:${opener.key}`);
  const preview = await drawn(builder.getByTestId('builder-input-details').locator('img'));
  expect(preview.src).toMatch(JPEG_URL);
  expect(preview.src).not.toBe(still.src);
  await builder.getByTestId('builder-create').click();
  // Saving the cue closes the editor.
  await editor.getByTestId('ce-save').click();
  await expect(editor).toHaveCount(0);
  const built = row(page, 'c2').getByTestId('cmd-button');
  expect((await drawn(built.locator('img'))).src).toBe(preview.src);

  // The file holds both pictures as data URLs, each on its own command.
  const pictures = savedPictures(await save(page, path));
  const droppedId = await made.getAttribute('data-command-id');
  const builtId = await built.getAttribute('data-command-id');
  expect(pictures.get(droppedId!)).toBe(still.src);
  expect(pictures.get(builtId!)).toBe(preview.src);
});

test('the plan-wide refresh fills the pictures and keeps an edit made while it runs', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const state = await simState(vmixSim);
  // Every input but one in the plan: the backend fetches each once and pauses 100 ms after
  // each, so the refresh runs long enough for an edit. The last input is the edit's.
  const pictured = state.inputs.slice(0, -1);
  const late = state.inputs.at(-1)!;
  expect(pictured.length).toBeGreaterThanOrEqual(6);
  const commands = Array.from({ length: 2 * pictured.length }, (_, i) =>
    inputCommand(`cmd-${i}`, pictured[i % pictured.length]!),
  );
  const path = await openPlanFile(page, backend.documents, [
    { id: 'c1', live_grafik: 'Opener', vmixCommands: commands },
    { id: 'c2', live_grafik: 'Talk', vmixCommands: [] },
  ]);
  expect(savedPictures(await readFile(path, 'utf8')).size).toBe(0);

  await page.getByTestId('refresh-thumbnails').click();
  const progress = page.getByTestId('thumbnail-refresh-progress');
  const seconds = Math.max(1, Math.ceil(pictured.length / 10));
  await expect(progress).toHaveText(
    `Refreshing ${pictured.length} thumbnails (about ${seconds} s)`,
  );
  // The edit: an input dropped on the other cue, with a picture of its own.
  await dropInput(page, 'c2', late, { source: 'vmix_main', thumbnail: THUMBNAIL });
  await expect(row(page, 'c2').getByTestId('cmd-button')).toHaveCount(1);
  await expect(progress, 'the edit was made while the refresh ran').toBeVisible();
  await expect(toast(page, 'Thumbnails refreshed')).toBeVisible({ timeout: 30_000 });
  await expect(progress).toBeHidden();
  await expect(page.getByTestId('modified-dot')).toBeVisible();

  // The edit survived the answer and the save; every command of the refresh has its picture.
  await expect(row(page, 'c2').getByTestId('cmd-button')).toHaveCount(1);
  const dropped = await row(page, 'c2').getByTestId('cmd-button').getAttribute('data-command-id');
  const pictures = savedPictures(await save(page, path));
  expect(pictures.get(dropped!)).toBe(THUMBNAIL);
  for (const command of commands) expect(pictures.get(command.id), command.id).toMatch(JPEG_URL);
  // One still per input: the same input's commands share it, other inputs' differ.
  expect(new Set(commands.map((c) => pictures.get(c.id))).size).toBe(pictured.length);
});
