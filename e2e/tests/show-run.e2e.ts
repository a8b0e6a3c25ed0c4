import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import { clearSimRequests, simRequests, simState, type SimInput } from '../simPlan';

// A five-cue show built through the UI as a director builds it, run by auto-playback, saved,
// closed, reopened from the recent list and run again. vMix must get the same calls both times,
// in the order the plan gives and each cue at its planned moment: a choice lost on the way
// through a save (a hand-set length, an opted-out audio plan, a transport group) or a wrong wait
// (a list item's length, a replay input taken for a clip) shows as a difference.

/** Short clips so that the show runs in seconds; the list's selected item is not the chosen one. */
const SCENARIO = {
  version: '27.0.0.81',
  edition: '4K',
  inputs: [
    { type: 'Colour', title: 'Black' },
    { type: 'Capture', title: 'Camera1' },
    { type: 'Capture', title: 'Camera2' },
    {
      type: 'VideoList',
      shortTitle: 'Clips',
      items: [
        { path: 'C:\\Media\\Short.mp4', duration: 2000 },
        { path: 'C:\\Media\\Long.mp4', duration: 9000 },
      ],
      selectedIndex: 2,
    },
    { type: 'Image', title: 'Logo.png' },
    { type: 'Video', title: 'Sting.mp4', duration: 1000 },
    { type: 'Replay', title: 'Replay - A', shortTitle: 'Replay', duration: 60000 },
  ],
  preview: 2,
  active: 1,
};

interface Call {
  call: string;
  timeUs: number;
}

/** The functions vMix received: "<function> <input title> <other parameters, sorted>". */
async function received(sim: VmixSim, inputs: SimInput[]): Promise<Call[]> {
  const titleOf = (key: string | null) =>
    inputs.find((input) => input.key === key)?.title ?? String(key);
  return (await simRequests(sim))
    .filter((r) => r.function)
    .map((r) => {
      const query = new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1));
      const input = query.get('Input');
      query.delete('Function');
      query.delete('Input');
      query.sort();
      const rest = query.toString();
      return {
        call: [r.function, input === null ? '' : titleOf(input), rest].filter(Boolean).join(' '),
        timeUs: r.timeUs,
      };
    });
}

const editor = (page: Page) => page.getByTestId('cue-editor');
const builder = (page: Page) => page.getByTestId('command-builder');
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });
const row = (page: Page, index: number) => page.getByTestId('cue-row').nth(index);

async function pick(page: Page, filter: string, id: string) {
  const add = editor(page).getByTestId('ce-add-command');
  if (await add.isVisible()) await add.click();
  else await editor(page).getByTestId('ce-add-first-command').click();
  await expect(builder(page)).toBeVisible();
  await expect(builder(page).getByTestId('builder-filter')).toBeFocused();
  await page.keyboard.type(filter);
  await builder(page).locator(`[role="option"][data-id="${id}"]`).click();
}

const chooseInput = (page: Page, input: SimInput) =>
  builder(page).getByTestId('builder-input').selectOption(`main:${input.key}`);

async function create(page: Page) {
  await builder(page).getByTestId('builder-create').click();
  await expect(builder(page)).toHaveCount(0);
}

/**
 * Opens cue `index`'s editor on its commands, hands it to `build`, then names it on the Basic
 * Data tab, where `basic` sets what else it needs, and saves it.
 */
async function editCue(
  page: Page,
  index: number,
  grafik: string,
  build: () => Promise<void>,
  basic: () => Promise<void> = async () => {},
) {
  await row(page, index).locator('td.tl-grafik').click();
  await expect(editor(page)).toBeVisible();
  await build();
  await editor(page).getByTestId('ce-tab-basic').click();
  await editor(page).getByTestId('ce-live-grafik').fill(grafik);
  await basic();
  await editor(page).getByTestId('ce-save').click();
  await expect(editor(page)).toHaveCount(0);
}

async function setLength(page: Page, length: string) {
  const field = editor(page).getByTestId('ce-duration');
  await field.fill(length);
  await field.blur();
}

/** Starts auto-playback at the first cue (a row's ▶, armed by the first click) and waits for its end. */
async function runShow(page: Page, sim: VmixSim) {
  // The end of an earlier run must not be taken for the end of this one.
  await expect(toast(page, '⏹️ Playback ended')).toHaveCount(0, { timeout: 5000 });
  await clearSimRequests(sim);
  const play = row(page, 0).getByTestId('cue-play');
  await play.click();
  await play.click();
  await expect(page.getByTestId('play-toggle')).toHaveAttribute('data-playing', 'true');
  await expect(toast(page, '⏹️ Playback ended')).toBeVisible({ timeout: 40_000 });
  await expect(page.getByTestId('play-toggle')).toHaveAttribute('data-playing', 'false');
}

/** What the plan says vMix gets, cue by cue, overlay channel 1 aside. */
const AUDIO = (title: string, fn: string) => [
  `SetVolume ${title} Value=0`,
  fn,
  `SetVolumeFade ${title} Value=100%2C400`,
  `AudioBusOn ${title} Value=A`,
];
const CUES: { name: string; calls: string[]; startS: number }[] = [
  // Opted out of the audio plan: the Cut alone. Held 3 s by hand (its camera would give 1 s).
  { name: 'Opener', calls: ['Cut Camera1'], startS: 0 },
  // The seven transport commands; the sting's four clip commands wait 1 s each.
  {
    name: 'Sting',
    calls: [
      'PreviewInput Sting.mp4',
      ...AUDIO('Sting.mp4', 'Cut Sting.mp4'),
      'Restart Sting.mp4',
      'NextItem Sting.mp4',
      'PreviousItem Sting.mp4',
      'Play Sting.mp4',
      'Pause Sting.mp4',
    ],
    startS: 3.1,
  },
  // The chosen item (2 s), not the selected one (9 s).
  {
    name: 'Clip',
    calls: [
      'SetVolume Clips - Long.mp4 Value=0',
      'SelectIndex Clips - Long.mp4 Value=1',
      'Cut Clips - Long.mp4',
      'SetVolumeFade Clips - Long.mp4 Value=100%2C400',
      'AudioBusOn Clips - Long.mp4 Value=A',
    ],
    startS: 7.2,
  },
  // A live source: an image's 1 s, not the 60 s the replay input reports.
  { name: 'Replay', calls: AUDIO('Replay - A', 'Cut Replay - A'), startS: 9.3 },
  { name: 'Close', calls: AUDIO('Black', 'Cut Black'), startS: 10.4 },
];

/**
 * Checks one run against the plan: the cues' calls in order, each cue beginning at its planned
 * moment (never early; late only by what sending takes, far less than any wrong wait would add),
 * and overlay 1 holding the logo from the start to the end, the cue that takes the channel for
 * itself included.
 */
function checkRun(calls: Call[]) {
  const overlay = calls.filter((c) => c.call.startsWith('OverlayInput1'));
  expect(overlay.map((c) => c.call)).toEqual([
    'OverlayInput1In Logo.png',
    'OverlayInput1In Logo.png',
    'OverlayInput1Out Logo.png',
  ]);
  const cues = calls.filter((c) => !c.call.startsWith('OverlayInput1'));
  expect(cues.map((c) => c.call)).toEqual(CUES.flatMap((cue) => cue.calls));
  const origin = cues[0]!.timeUs;
  let at = 0;
  const offsets = CUES.map((cue) => {
    const start = (cues[at]!.timeUs - origin) / 1e6;
    at += cue.calls.length;
    return { cue: cue.name, planned: cue.startS, start: Number(start.toFixed(3)) };
  });
  console.log('cue starts (s):', JSON.stringify(offsets));
  for (const { cue, planned, start } of offsets) {
    expect(start, `${cue} starts at its planned moment`).toBeGreaterThanOrEqual(planned - 0.05);
    expect(start, `${cue} starts at its planned moment`).toBeLessThan(planned + 0.75);
  }
  // The show overlay comes on with the run and goes off after the last cue has begun.
  expect(overlay[0]!.timeUs - origin).toBeLessThan(500_000);
  expect(overlay[2]!.timeUs).toBeGreaterThan(cues.at(-1)!.timeUs);
}

test('a five-cue show runs the same, call for call and on time, before and after a reopen', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(180_000);
  const upload = await fetch(`${vmixSim.origin}/sim/scenario`, {
    method: 'PUT',
    body: JSON.stringify(SCENARIO),
  });
  expect(upload.status).toBe(200);
  const { inputs } = await simState(vmixSim);
  const input = (title: string) => {
    const found = inputs.find((i) => i.title === title || i.title.startsWith(`${title} `));
    if (!found) throw new Error(`vmix-sim has no input "${title}"`);
    return found;
  };

  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  // The audio plan is on for every transition (fade in over 400 ms, bus A), images hold 1 s.
  const config = await call(page, 'LoadConfig');
  await call(page, 'SaveConfig', {
    ...config,
    audio_fade_enabled: true,
    audio_fade_volume: 100,
    audio_fade_duration: 400,
    audio_bus_enabled: true,
    audio_bus_default: 'A',
    default_image_duration: 1,
  });
  await page.reload();
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');

  await page.getByTestId('welcome-create').click();
  await page.getByTestId('plan-name-input').fill('Five Cues');
  await page.getByTestId('plan-name-save').click();
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 Five Cues');
  for (let i = 0; i < 5; i++) {
    await page.getByTestId('add-cue').click();
    await expect(page.getByTestId('cue-row')).toHaveCount(i + 1);
  }

  // The logo stays on overlay 1 for the whole show.
  await page.getByTestId('tool-overlays').click();
  await page.getByTestId('overlay-input-1').selectOption(input('Logo.png').key);
  await page.getByTestId('overlay-active-1').click();
  await page.keyboard.press('Escape');

  // 1: Camera 1, opted out of the audio plan; the director holds it for 3 s.
  await editCue(
    page,
    0,
    'Opener',
    async () => {
      await pick(page, 'cut', 'Cut');
      await chooseInput(page, input('Camera1'));
      await expect(builder(page).getByTestId('builder-audio-fade')).toBeChecked();
      await builder(page).getByTestId('builder-audio-fade').uncheck();
      await builder(page).getByTestId('builder-audio-bus').uncheck();
      await create(page);
    },
    () => setLength(page, '0:03'),
  );
  // 2: the sting's transport controls (seven buttons, one group).
  await editCue(page, 1, 'Sting', async () => {
    await pick(page, 'transport', 'MultiTransport');
    await chooseInput(page, input('Sting.mp4'));
    await create(page);
  });
  // 3: the list's first item (2 s) while vMix has its second (9 s) selected; the cue takes
  // overlay 1 for itself. vMix does not say how long a list's items are: the director measures
  // the list once (through a first command on it), then picks the item in the builder.
  const selectItem = async (item: string) => {
    await pick(page, 'video list item', 'SelectIndex');
    await chooseInput(page, input('Clips'));
    await builder(page).getByTestId('param-Value').selectOption(item);
    await builder(page).getByTestId('param-Transition').selectOption('Cut');
    await create(page);
  };
  await editCue(page, 2, 'Clip', () => selectItem('2'));
  await row(page, 2).getByTestId('cmd-button').first().click({ button: 'right' });
  await page.getByTestId('menu-measure-whole').click();
  await expect(toast(page, 'Duration measured')).toBeVisible({ timeout: 20_000 });
  await editCue(
    page,
    2,
    'Clip',
    async () => {
      const remove = editor(page).getByTestId('ce-remove');
      await remove.click();
      await remove.click();
      await expect(editor(page).getByTestId('ce-command')).toHaveCount(0);
      await selectItem('1');
    },
    async () => {
      await editor(page).getByTestId('ce-overlay-add').click();
      await editor(page).getByTestId('ce-overlay-channel').selectOption('1');
    },
  );
  await expect(row(page, 2).locator('.tl-length')).toHaveText('(0:02)');
  // 4: the replay input, a live source however long vMix says it is.
  await editCue(page, 3, 'Replay', async () => {
    await pick(page, 'cut', 'Cut');
    await chooseInput(page, input('Replay'));
    await create(page);
  });
  // 5: to black, with the audio plan.
  await editCue(page, 4, 'Close', async () => {
    await pick(page, 'cut', 'Cut');
    await chooseInput(page, input('Black'));
    await create(page);
  });

  // A command edit in the timeline leaves the hand-set length alone.
  const opener = row(page, 0).getByTestId('cmd-button').first();
  await opener.click({ button: 'right' });
  await page.getByTestId('menu-duplicate').click();
  await expect(row(page, 0).getByTestId('cmd-button')).toHaveCount(2);
  await row(page, 0).getByTestId('cmd-button').nth(1).click({ button: 'right' });
  await page.getByTestId('menu-delete').click();
  await page.getByTestId('menu-delete').click();
  await expect(row(page, 0).getByTestId('cmd-button')).toHaveCount(1);
  await expect(row(page, 0).locator('.tl-length')).toHaveText('(0:03)');
  await expect(row(page, 1).getByTestId('transport-group')).toHaveCount(1);

  await runShow(page, vmixSim);
  const first = await received(vmixSim, inputs);

  // Saved, closed, reopened from the recent list: the same show.
  const path = join(backend.documents, 'Five Cues.cuvelo');
  await page.keyboard.press('Control+Shift+S');
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(toast(page, 'successfully saved')).toBeVisible();
  const file = await readFile(path, 'utf8');
  expect(file).toContain('manualDuration: true');
  expect(file).toContain('isMultiTransport: true');
  await page.getByTestId('close-plan').click();
  await page.getByTestId('welcome-recent').filter({ hasText: 'Five Cues.cuvelo' }).click();
  await expect(page.getByTestId('cue-row')).toHaveCount(5);
  await expect(row(page, 0).locator('.tl-length')).toHaveText('(0:03)');
  await expect(row(page, 1).getByTestId('transport-group')).toHaveCount(1);

  await runShow(page, vmixSim);
  const second = await received(vmixSim, inputs);

  checkRun(first);
  checkRun(second);
});
