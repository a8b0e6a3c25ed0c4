import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import {
  dropInput,
  byTitle,
  clearSimRequests,
  emptyCue,
  simRequests,
  simState,
  THUMBNAIL,
  vmixCommand,
  type SimInput,
  type SimState,
} from '../simPlan';

/**
 * Three cues: a cut to Camera2, a preview of the opener, and one without commands whose length
 * the director typed.
 */
function threeCuePlan(state: SimState) {
  const camera2 = byTitle(state, 'Camera2');
  const opener = byTitle(state, 'Opener.mp4');
  return {
    name: 'Timeline Rehearsal',
    description: '',
    header: { sendung: 'Rehearsal', von: '20:15:00', termine: [] },
    cues: [
      {
        ...emptyCue,
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        live_grafik: 'Opener',
        live_grafik_color: 'Blue',
        beitrag: 'Welcome\nto the show',
        sendeort: 'Studio A',
        velmar_tv: 'Camera 2 wide',
        letVizCommands: [
          {
            id: 'led-1',
            name: '🌈 Rainbow wall',
            command: '',
            description: 'Wall preset 3',
            category: 'letviz',
            apiCall: '/api/presets/3/apply',
            created: '',
          },
        ],
        vmixCommands: [
          vmixCommand('cmd-cut', 'Cut', camera2),
          ...['Pause', 'Cut', 'Play', 'Restart'].map((fn) => ({
            ...vmixCommand(`cmd-transport-${fn}`, fn, opener),
            isMultiTransport: true,
          })),
          { ...vmixCommand('cmd-break', 'LineBreak', opener), vmixInput: '', inputKey: '' },
          {
            ...vmixCommand('cmd-thumb', 'SelectIndex', opener),
            params: { Value: '2', Transition: 'Fade' },
            savedDurationMs: 42000,
            thumbnail: THUMBNAIL,
          },
        ],
      },
      {
        ...emptyCue,
        id: 'c2',
        pos: 2,
        laenge: '1:30:00',
        live_grafik: 'Interview',
        live_grafik_color: 'Grün',
        beitrag: 'Guest talk',
        technical_notes: 'Two handheld microphones on stand-by behind the desk',
        vmixCommands: [vmixCommand('cmd-preview', 'PreviewInput', opener)],
      },
      {
        ...emptyCue,
        id: 'c3',
        pos: 3,
        laenge: '90',
        manualDuration: true,
        live_grafik: 'Weather',
        live_grafik_color: 'Rot',
        notes: 'Music bed under the forecast',
      },
    ],
  };
}

async function openPlan(page: Page, sim: VmixSim) {
  const state = await simState(sim);
  await call(page, 'EmitTestEvent', 'file-opened', threeCuePlan(state));
  await expect(page.getByTestId('cue-row')).toHaveCount(3);
  // The inputs are known once the first vMix refresh is in: the frames can follow the feed.
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  return state;
}

const row = (page: Page, id: string) =>
  page.locator(`tr[data-testid="cue-row"][data-cue-id="${id}"]`);
const button = (page: Page, id: string) =>
  page.locator(`[data-testid="cmd-button"][data-command-id="${id}"]`);
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });

test('rows show computed times, fire to vMix and frame their buttons from the tally', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  const state = await openPlan(page, vmixSim);
  const camera2 = byTitle(state, 'Camera2');
  const opener = byTitle(state, 'Opener.mp4');

  await expect(row(page, 'c1').locator('td').nth(1)).toContainText('20:15:00');
  await expect(row(page, 'c3').locator('td').nth(1)).toContainText('23:20:00');
  await expect(page.getByTestId('total-duration')).toHaveText('Total Duration: 3:05:00');

  // Camera2 starts on preview; the cut puts it on program in vMix and the frame turns red.
  await expect(button(page, 'cmd-cut')).toHaveAttribute('data-tally', 'preview');
  await button(page, 'cmd-cut').click();
  await expect.poll(async () => (await simState(vmixSim)).active).toBe(camera2.number);
  await expect(button(page, 'cmd-cut')).toHaveAttribute('data-tally', 'program');

  await button(page, 'cmd-preview').click();
  await expect.poll(async () => (await simState(vmixSim)).preview).toBe(opener.number);
  await expect(button(page, 'cmd-preview')).toHaveAttribute('data-tally', 'preview');

  // A module appended while the show runs, whose input vMix does not have: a pending row.
  const modulePath = join(backend.documents, 'late-module.cuvelo');
  await call(
    page,
    'SavePlanToPath',
    {
      name: 'Late Module',
      description: '',
      header: { sendung: 'Late', termine: [] },
      cues: [
        {
          ...emptyCue,
          id: 'm1',
          pos: 1,
          laenge: '02:00',
          live_grafik: 'Late clip',
          vmixCommands: [
            vmixCommand('cmd-missing', 'Cut', {
              key: 'not-in-this-session',
              number: 99,
              title: 'Missing.mp4',
              type: 'Video',
              duration: '0',
            }),
          ],
        },
      ],
    } as never,
    modulePath,
  );
  await call(page, 'EmitTestEvent', 'file-opened', threeCuePlan(state));
  await page.keyboard.press('Control+Shift+O');
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(modulePath);
  await dialog.getByTestId('host-dialog-ok').click();
  const pending = page.locator('tr[data-testid="cue-row"][data-pending="true"]');
  await expect(pending).toHaveCount(1);
  await expect(pending.getByTestId('pending-badge')).toHaveText('PENDING');
  await expect(pending.getByTestId('cue-play')).toBeDisabled();
  await expect(button(page, 'cmd-cut')).toHaveAttribute('data-tally', 'program');

  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 8000 });
  await page.getByTestId('timeline').screenshot({ path: testInfo.outputPath('timeline-dark.png') });
  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 8000 });
  await page
    .getByTestId('timeline')
    .screenshot({ path: testInfo.outputPath('timeline-light.png') });
});

test('a clicked button fires once, and a letter typed into a drop-down fires nothing', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  const state = await openPlan(page, vmixSim);
  const opener = byTitle(state, 'Opener.mp4');
  await clearSimRequests(vmixSim);
  const sent = async () => (await simRequests(vmixSim)).filter((request) => request.function);

  // The operator's next Enter is not a second press of the button just clicked.
  await button(page, 'cmd-cut').click();
  await page.keyboard.press('Enter');
  // "c" would cut and "3" put input 3 on preview, were they not typed into the selector.
  await page.getByTestId('tool-overlays').click();
  await expect(page.getByTestId('overlay-popover')).toBeVisible();
  await page.getByTestId('overlay-input-3').focus();
  await page.keyboard.press('c');
  await page.keyboard.press('3');
  await page.getByTestId('tool-overlays').click();
  // The last send marks the end: whatever the keys above sent arrived before it.
  await button(page, 'cmd-preview').click();
  await expect
    .poll(async () => (await sent()).some((request) => request.function === 'PreviewInput'))
    .toBe(true);
  const fired = await sent();
  expect(fired.map((request) => request.function)).toEqual(['Cut', 'PreviewInput']);
  expect(fired[1]?.path).toContain(`Input=${opener.key}`);
});

/** The input browser's drop of an input that reports `durationMs`. */
const dropClip = (page: Page, cueId: string, input: SimInput, durationMs: number) =>
  dropInput(page, cueId, input, { duration: durationMs, source: 'vmix_main', thumbnail: null });

test('an input dropped on a cue becomes a command and sets the length unless it was typed', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const state = await openPlan(page, vmixSim);
  const opener = byTitle(state, 'Opener.mp4');

  // A new cue's five minutes are no one's choice: the drop's 15 s clip sets its length.
  await page.getByTestId('add-cue').click();
  await expect(page.getByTestId('cue-row')).toHaveCount(4);
  const added = await page
    .getByTestId('cue-row')
    .nth(3)
    .evaluate((r) => (r as HTMLElement).dataset.cueId ?? '');
  await dropClip(page, added, opener, 15000);
  const made = row(page, added).getByTestId('cmd-button');
  await expect(made).toHaveCount(1);
  await expect(made).toHaveAttribute('data-command-id', new RegExp(`^cmd_cut_${opener.key}_\\d+$`));
  await expect(made).toContainText('Opener.mp4');
  await expect(row(page, added).locator('td').nth(1)).toContainText('(0:15)');
  await expect(toast(page, 'Preview button for "Opener.mp4" added to cue "Cue 4"!')).toBeVisible();

  // The weather's 90 minutes were typed by the director: two drops (the second on the cue as
  // the backend returned it) leave them alone.
  for (const count of [1, 2]) {
    await dropClip(page, 'c3', opener, 15000);
    await expect(row(page, 'c3').getByTestId('cmd-button')).toHaveCount(count);
    await expect(row(page, 'c3').locator('td').nth(1)).toContainText('(90)');
  }
  await expect(page.getByTestId('total-duration')).toHaveText('Total Duration: 3:05:15');
});

test('a row dragged by its handle moves, and ▶ starts only on a second click', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  await openPlan(page, vmixSim);

  await row(page, 'c1').getByTestId('drag-handle').dragTo(row(page, 'c3'));
  await expect(toast(page, 'Cue moved from position 1 to 3')).toBeVisible();
  await expect
    .poll(() => page.getByTestId('cue-row').evaluateAll((rows) => rows.map((r) => r.dataset.cueId)))
    .toEqual(['c2', 'c3', 'c1']);
  await expect(row(page, 'c1').locator('td').first()).toContainText('3');

  const play = row(page, 'c3').getByTestId('cue-play');
  await play.click();
  await expect(toast(page, 'Click again to start auto-playback at this cue 2')).toBeVisible();
  await expect(play).toHaveAttribute('data-armed', 'true');
  await play.click();
  await expect(toast(page, '▶️ Start at cue 2')).toBeVisible();
  await expect(play).not.toHaveAttribute('data-armed', 'true');
});

test('a typed length, an opted-out Cut and a length no show has survive a save and a reopen', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  // The audio settings are on: a command that follows them would get a fade and a bus.
  const config = await call(page, 'LoadConfig');
  await call(page, 'SaveConfig', { ...config, audio_fade_enabled: true, audio_bus_enabled: true });
  await page.reload();
  const state = await simState(vmixSim);
  const camera1 = byTitle(state, 'Camera1');
  const camera2 = byTitle(state, 'Camera2');
  const path = join(backend.documents, 'choices.cuvelo');
  await call(
    page,
    'SavePlanToPath',
    {
      name: 'Choices',
      description: '',
      header: { sendung: 'Choices', von: '20:00:00', termine: [] },
      cues: [
        {
          ...emptyCue,
          id: 'talk',
          pos: 1,
          laenge: '20:00',
          manualDuration: true,
          live_grafik: 'Interview',
          vmixCommands: [
            {
              ...vmixCommand('cmd-quiet', 'Cut', camera2),
              audioFade: { enabled: false },
              audioBus: { enabled: false },
            },
          ],
        },
        { ...emptyCue, id: 'typo', pos: 2, laenge: '99:99:99', live_grafik: 'Typo' },
        { ...emptyCue, id: 'last', pos: 3, laenge: '5', live_grafik: 'Last' },
      ],
    } as never,
    path,
  );
  const dialog = page.getByTestId('host-dialog');
  const open = async () => {
    await page.keyboard.press('Control+o');
    await dialog.getByTestId('host-dialog-path').fill(path);
    await dialog.getByTestId('host-dialog-ok').click();
    await expect(page.getByTestId('cue-row')).toHaveCount(3);
  };
  await open();
  await expect(page.getByTestId('connection-status')).toContainText('🟢');

  // An edit through the backend keeps the typed length; the file keeps it and the opt-out.
  await dropClip(page, 'talk', camera1, 0);
  await expect(row(page, 'talk').getByTestId('cmd-button')).toHaveCount(2);
  await expect(row(page, 'talk').locator('td').nth(1)).toContainText('(20:00)');
  await page.keyboard.press('Control+s');
  await expect(toast(page, 'Plan saved')).toBeVisible();
  const text = await readFile(path, 'utf8');
  expect(text).toContain('manualDuration: true');
  expect(text).toMatch(/audioFade:\n\s+enabled: false\n\s+audioBus:\n\s+enabled: false\n/);

  await open();
  await expect(row(page, 'talk').locator('td').nth(1)).toContainText('(20:00)');
  // A length no show has is marked, with the rule as its tooltip, and counts 0:00.
  const mark = row(page, 'typo').getByTestId('length-invalid');
  await expect(mark).toBeVisible();
  await expect(mark).toHaveAttribute('title', /at most 23:59:59/);
  await expect(row(page, 'typo').locator('td').nth(1)).toContainText('20:20:00');
  await expect(row(page, 'last').locator('td').nth(1)).toContainText('20:25:00');

  // The opted-out Cut goes to air alone; the dropped Cut beside it follows the settings, and
  // its bus call arriving marks the point by which the first one's would have come.
  await clearSimRequests(vmixSim);
  await button(page, 'cmd-quiet').click();
  await expect.poll(async () => (await simState(vmixSim)).active).toBe(camera2.number);
  await row(page, 'talk').getByTestId('cmd-button').nth(1).click();
  const sent = async (key: string) =>
    (await simRequests(vmixSim)).flatMap((r) =>
      r.function && new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1)).get('Input') === key
        ? [r.function]
        : [],
    );
  await expect.poll(() => sent(camera1.key)).toContain('AudioBusOn');
  expect(await sent(camera2.key)).toEqual(['Cut']);
});

test("a button whose input vMix lacks looks it, and its click shows vMix's own answer", async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  const camera2 = byTitle(state, 'Camera2');
  const plan = {
    name: 'Missing Input',
    description: '',
    header: { sendung: 'Rehearsal', von: '20:15:00', termine: [] },
    cues: [
      {
        ...emptyCue,
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        live_grafik: 'Opener',
        vmixCommands: [
          vmixCommand('cmd-here', 'Cut', camera2),
          {
            ...vmixCommand('cmd-gone', 'Cut', camera2),
            name: 'Cut: Camera 99',
            vmixInput: '99',
            inputKey: undefined,
            inputTitle: 'Camera 99',
            apiCall: 'Function=Cut&Input=99',
          },
        ],
      },
    ],
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');

  const gone = button(page, 'cmd-gone');
  await expect(gone).toContainText('⚠️');
  await expect(gone).toHaveAttribute('title', /^⚠️ not in vMix\n/);
  expect(Number(await gone.evaluate((el) => getComputedStyle(el).opacity))).toBeLessThan(1);
  await expect(button(page, 'cmd-here')).not.toContainText('⚠️');

  await clearSimRequests(vmixSim);
  await gone.click();
  await expect(toast(page, 'vMix Command failed: Input not found: 99')).toBeVisible();
  await page.waitForTimeout(600);
  await page.screenshot({ path: testInfo.outputPath('missing-input.png') });
  await expect(page.getByTestId('toast').filter({ hasText: 'Internal Server Error' })).toHaveCount(
    0,
  );
  // It still went out: the operator may know better than the list.
  expect((await simRequests(vmixSim)).map((r) => r.function)).toContain('Cut');
});
