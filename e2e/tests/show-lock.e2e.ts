import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import {
  byTitle,
  clearSimRequests,
  dropInput,
  emptyCue,
  simRequests,
  simState,
  vmixCommand,
} from '../simPlan';

/** A plan of `count` cues of one minute, each a Cut to Camera2, saved to `path`. */
async function writePlan(page: Page, vmixSim: VmixSim, path: string, name: string, count = 3) {
  const camera2 = byTitle(await simState(vmixSim), 'Camera2');
  await call(
    page,
    'SavePlanToPath',
    {
      name,
      description: '',
      header: { sendung: name, von: '20:00:00', termine: [] },
      cues: Array.from({ length: count }, (_, i) => ({
        ...emptyCue,
        id: `c${i + 1}`,
        pos: i + 1,
        laenge: '01:00',
        manualDuration: true,
        live_grafik: `Cue ${i + 1}`,
        beitrag: `Segment ${i + 1}`,
        sendeort: 'Studio A',
        velmar_tv: 'Camera 2 wide',
        vmixCommands: [vmixCommand(`cut${i + 1}`, 'Cut', camera2)],
      })),
    } as never,
    path,
  );
  return camera2;
}

async function openFile(page: Page, path: string) {
  const dialog = page.getByTestId('host-dialog');
  await page.keyboard.press('Control+o');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('timeline')).toBeVisible();
}

const row = (page: Page, id: string) =>
  page.locator(`[data-testid="cue-row"][data-cue-id="${id}"]`);
const lockToggle = (page: Page) => page.getByTestId('show-lock');
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });

const sentFunctions = async (sim: VmixSim) =>
  (await simRequests(sim)).flatMap((r) => (r.function ? [r.function] : []));

test('the show lock: the timeline fires and edits nothing, per plan, across a reload', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const show = join(backend.documents, 'Show.cuvelo');
  const other = join(backend.documents, 'Other.cuvelo');
  const camera2 = await writePlan(page, vmixSim, show, 'Show');
  await writePlan(page, vmixSim, other, 'Other');
  const camera1 = byTitle(await simState(vmixSim), 'Camera1');

  await openFile(page, show);
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'false');
  await expect(page.getByTestId('drag-handle')).toHaveCount(3);

  // The header's toggle locks; the header and the toolbar say so.
  await lockToggle(page).click();
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'true');
  await expect(lockToggle(page)).toContainText('Locked');
  await expect(page.getByTestId('timeline-locked')).toBeVisible();
  await expect(page.getByTestId('add-cue')).toBeDisabled();
  await expect(page.getByTestId('drag-handle')).toHaveCount(0);
  await expect(page.getByTestId('cue-length-calc')).toHaveCount(0);
  await expect(page.getByTestId('add-text-link')).toHaveCount(0);

  // A right-click offers Execute alone; a drop changes nothing.
  const cut1 = row(page, 'c1').getByTestId('cmd-button');
  await cut1.click({ button: 'right' });
  const menu = page.getByTestId('command-menu');
  await expect(menu.getByRole('menuitem')).toHaveCount(1);
  await expect(menu.getByTestId('menu-execute')).toBeVisible();
  await expect(menu.locator('select')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 600);
  await expect(menu).toHaveCount(0);
  await dropInput(page, 'c2', camera1);
  await expect(row(page, 'c2').getByTestId('cmd-button')).toHaveCount(1);
  await expect(page.getByTestId('modified-dot')).toHaveCount(0);

  // The cue editor shows the cue read-only; its ▶️ still goes to vMix.
  await clearSimRequests(vmixSim);
  await row(page, 'c2').locator('td.tl-grafik').click();
  const editor = page.getByTestId('cue-editor');
  await expect(editor.getByTestId('ce-read-only')).toBeVisible();
  await expect(editor.getByTestId('ce-save')).toHaveCount(0);
  await expect(editor.getByTestId('ce-delete')).toHaveCount(0);
  await expect(editor.getByTestId('ce-add-command')).toHaveCount(0);
  await expect(editor.getByTestId('ce-remove')).toHaveCount(0);
  await editor.getByTestId('ce-execute').click();
  await expect.poll(() => sentFunctions(vmixSim)).toEqual(['Cut']);
  await editor.getByTestId('ce-tab-basic').click();
  await expect(editor.getByTestId('ce-basic')).toHaveAttribute('disabled', '');
  await expect(editor.locator('[data-testid="ce-basic"] textarea').first()).toBeDisabled();
  await editor.getByTestId('cue-editor-close').click();
  await expect(editor).toHaveCount(0);

  // A command button and ▶ of the toolbar fire; a locked start offers nothing.
  await clearSimRequests(vmixSim);
  await cut1.click();
  await expect.poll(() => sentFunctions(vmixSim)).toEqual(['Cut']);
  await page.getByTestId('play-toggle').click();
  // The run starts at the selected cue, the one the editor was open for.
  await expect(row(page, 'c2')).toHaveAttribute('data-playing', 'true');
  await expect.poll(() => sentFunctions(vmixSim)).toEqual(['Cut', 'Cut']);
  await expect(page.getByTestId('lock-offer')).toHaveCount(0);
  await page.mouse.move(700, 300);
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 10_000 });
  await page.screenshot({ path: testInfo.outputPath('locked-timeline.png') });
  await page.getByTestId('playback-stop').click();
  expect(
    (await simRequests(vmixSim))
      .filter((r) => r.function === 'Cut')
      .every((r) => r.path.includes(camera2.key)),
  ).toBe(true);

  // K unlocks and locks again.
  await page.locator('body').click({ position: { x: 5, y: 740 } });
  await page.keyboard.press('k');
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'false');
  await expect(page.getByTestId('drag-handle')).toHaveCount(3);
  await page.keyboard.press('k');
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'true');

  // A reload keeps it for this plan; another plan opens unlocked, and this one locked again.
  await page.reload();
  await openFile(page, show);
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'true');
  await expect(page.getByTestId('drag-handle')).toHaveCount(0);
  await openFile(page, other);
  await expect(page.getByTestId('header-plan-name')).toContainText('Other');
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'false');
  await expect(page.getByTestId('drag-handle')).toHaveCount(3);
  await openFile(page, show);
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'true');
});

test('starting auto-playback unlocked offers the lock and does not wait for it', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const path = join(backend.documents, 'Run.cuvelo');
  await writePlan(page, vmixSim, path, 'Run');
  await openFile(page, path);

  await clearSimRequests(vmixSim);
  await page.getByTestId('play-toggle').click();
  const offer = page.getByTestId('lock-offer');
  await expect(offer).toBeVisible();
  // The run is already on air while the offer stands.
  await expect.poll(() => sentFunctions(vmixSim)).toEqual(['Cut']);
  await expect(row(page, 'c1')).toHaveAttribute('data-playing', 'true');
  await offer.click();
  await expect(lockToggle(page)).toHaveAttribute('data-locked', 'true');
  await expect(offer).toHaveCount(0);
  await page.getByTestId('playback-stop').click();
});

type Box = { x: number; y: number; width: number; height: number };
const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** The boxes a toast must leave free: header, toolbar, and every button of the rows on screen. */
async function keptFree(page: Page): Promise<{ what: string; box: Box }[]> {
  const boxes: { what: string; box: Box }[] = [];
  const add = async (what: string, locator: Locator) => {
    for (const one of await locator.all()) {
      const box = await one.boundingBox();
      if (box && box.height > 0) boxes.push({ what, box });
    }
  };
  await add('header', page.getByTestId('header-bar'));
  await add('toolbar', page.getByTestId('timeline-toolbar'));
  for (const selector of ['cmd-button', 'cue-play', 'drag-handle', 'cue-length-calc']) {
    await add(selector, page.getByTestId(selector));
  }
  const viewport = page.viewportSize()!;
  return boxes.filter(({ box }) => box.y < viewport.height && box.y + box.height > 0);
}

for (const layout of ['split', 'focus'] as const) {
  test(`toasts leave the header, the toolbar and the rows' buttons free (${layout})`, async ({
    page,
    backend,
    vmixSim,
  }, testInfo) => {
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.goto(backend.url);
    await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
    const path = join(backend.documents, 'Long Show.cuvelo');
    await writePlan(page, vmixSim, path, 'Long Show', 14);
    if (layout === 'focus') {
      await page.getByTestId('layout-menu').click();
      await page.getByTestId('layout-focus').click();
    }
    const check = async (text: string, shot: string) => {
      const shown = toast(page, text);
      await expect(shown).toBeVisible();
      // The slide-in is over before the box is read.
      await page.waitForTimeout(400);
      const box = (await shown.boundingBox())!;
      const hit = (await keptFree(page)).filter((free) => overlaps(box, free.box));
      expect(hit, `"${text}" covers ${JSON.stringify(hit)}`).toEqual([]);
      await page.screenshot({ path: testInfo.outputPath(`${shot}-${layout}.png`) });
    };

    await openFile(page, path);
    // "Plan loaded": the toast of a plan opened from its file.
    await check('successfully loaded', 'plan-loaded');
    // The last rows on screen: the toasts' lane reaches down to the footer.
    const lastRow = row(page, 'c14');
    await lastRow.scrollIntoViewIfNeeded();
    await lastRow.locator('td.tl-tv').click();
    await check('Cue activated', 'cue-activated');
    await page.getByTestId('cue-editor-close').click();
    await expect(page.getByTestId('cue-editor')).toHaveCount(0);
    await lastRow.getByTestId('cue-play').click();
    await check('Click again to start auto-playback', 'arm-warning');
  });
}
