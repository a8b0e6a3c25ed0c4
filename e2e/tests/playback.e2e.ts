import type { Page } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import {
  byTitle,
  clearSimRequests,
  emptyCue,
  simRequests,
  simState,
  vmixCommand,
  type SimInput,
} from '../simPlan';

async function simInputs(sim: VmixSim): Promise<SimInput[]> {
  return (await simState(sim)).inputs;
}

/** The functions vmix-sim received since the log was last emptied, with their inputs. */
async function received(sim: VmixSim): Promise<{ call: string; timeUs: number }[]> {
  return (await simRequests(sim))
    .filter((r) => r.function)
    .map((r) => {
      const query = new URLSearchParams(r.path.split('?')[1] ?? '');
      const input = query.get('Input');
      return { call: `${r.function}${input ? `(${input})` : ''}`, timeUs: r.timeUs };
    });
}

const clearRequests = clearSimRequests;

function cut(input: SimInput) {
  return {
    id: `cut-${input.number}`,
    name: `Cut: ${input.title}`,
    vmixCommand: 'Cut',
    vmixInput: input.key,
    inputKey: input.key,
    params: {},
    description: '',
    category: 'transition',
    apiCall: `Function=Cut&Input=${input.key}`,
    created: '',
  };
}

/** Three short cues: the logo on overlay 1 for the whole run, a lower third on 3 in the second. */
async function openShow(page: Page, sim: VmixSim, lengths: string[]) {
  const inputs = await simInputs(sim);
  const find = (title: string) => {
    const input = inputs.find((i) => i.title === title);
    if (!input) throw new Error(`vmix-sim has no input "${title}"`);
    return input;
  };
  const cams = [find('Camera1'), find('Camera2'), find('Black')];
  const logo = find('Logo.png');
  const lower = find('Lower Third.gtzip');
  const plan = {
    name: 'Rundown Rehearsal',
    description: '',
    header: {
      sendung: 'Rehearsal',
      von: '20:00:00',
      termine: [],
      showOverlays: [{ channel: 1, active: true, mode: 'always', inputKey: logo.key }],
    },
    cues: lengths.map((laenge, i) => ({
      ...emptyCue,
      id: `c${i + 1}`,
      pos: i + 1,
      laenge,
      live_grafik: `Cue ${i + 1}`,
      vmixCommands: [cut(cams[i % cams.length] as SimInput)],
      cueOverlays: i === 1 ? [{ channel: 3, inputKey: lower.key }] : [],
    })),
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('cue-row')).toHaveCount(lengths.length);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  return { cams, logo, lower, inputs };
}

const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });
const stayAwake = (page: Page) => call(page, 'GetStayAwakeActive');

test('auto-playback runs the cues against vMix in order, with their overlays, and ends', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  await page.setViewportSize({ width: 1400, height: 700 });
  await page.goto(backend.url);
  const { cams, logo, lower } = await openShow(page, vmixSim, ['0:06', '0:02', '0:01']);
  await clearRequests(vmixSim);

  await page.keyboard.press('p');
  await expect(page.getByTestId('play-toggle')).toHaveAttribute('data-playing', 'true');
  await expect(page.locator('tr[data-cue-id="c1"]')).toHaveAttribute('data-playing', 'true');
  await expect(page.getByTestId('countdown')).toBeVisible();
  // The run sleeps in a worker, which a background tab does not slow down.
  await expect(page.getByTestId('playback-group')).toHaveAttribute('data-clock', 'worker');
  await expect.poll(() => stayAwake(page)).toBe(true);
  await expect(page.getByTestId('stay-awake-toggle')).toHaveText('☕');
  // The start offers the show lock for longer than the other toasts stay; a click puts it away.
  await page
    .getByTestId('toast')
    .filter({ has: page.getByTestId('lock-offer') })
    .click();
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 4500 });
  await page
    .getByTestId('timeline')
    .screenshot({ path: testInfo.outputPath('timeline-playing.png') });

  await expect(toast(page, '⏹️ Playback ended')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('play-toggle')).toHaveAttribute('data-playing', 'false');
  await expect.poll(() => stayAwake(page)).toBe(false);

  const calls = await received(vmixSim);
  const order = calls.map((c) => c.call);
  const place = (call: string) => order.indexOf(call);
  expect(order.filter((c) => c.startsWith('Cut'))).toEqual(cams.map((cam) => `Cut(${cam.key})`));
  // Overlay sends do not hold up the run: each channel's go out in order, a cue's overlay comes
  // on once its cue has begun and goes off before the next cue, the show overlay lasts the run.
  expect(order.filter((c) => c.startsWith('OverlayInput1'))).toEqual([
    `OverlayInput1In(${logo.key})`,
    `OverlayInput1Out(${logo.key})`,
  ]);
  expect(order.filter((c) => c.startsWith('OverlayInput3'))).toEqual([
    `OverlayInput3In(${lower.key})`,
    `OverlayInput3Out(${lower.key})`,
  ]);
  expect(place(`OverlayInput3In(${lower.key})`)).toBeGreaterThan(place(`Cut(${cams[0]?.key})`));
  expect(place(`OverlayInput3Out(${lower.key})`)).toBeLessThan(place(`Cut(${cams[2]?.key})`));
  expect(place(`OverlayInput1Out(${logo.key})`)).toBeGreaterThan(place(`Cut(${cams[2]?.key})`));
  expect(order).toHaveLength(7);
  // What the rehearsal took, for the eye (timing is the benchmarks' business).
  const cuts = calls.filter((c) => c.call.startsWith('Cut'));
  const first = cuts[0]?.timeUs ?? 0;
  console.log(
    'cue starts after the first (ms):',
    cuts.map((c) => ((c.timeUs - first) / 1000).toFixed(1)).join(', '),
  );
});

test('pause holds the cue, stop switches the show overlay off and fires nothing more', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const { cams, logo } = await openShow(page, vmixSim, ['0:30', '0:30']);
  await clearRequests(vmixSim);

  await page.getByTestId('play-toggle').click();
  await expect(page.getByTestId('playback-position')).toContainText('▶️ 1/2');
  await page.keyboard.press('p');
  await expect(page.getByTestId('playback-position')).toContainText('⏸️ 1/2');
  const held = await page.getByTestId('countdown').textContent();
  await page.waitForTimeout(1500);
  await expect(page.getByTestId('countdown')).toHaveText(held ?? '');
  await page.keyboard.press('p');
  await expect(page.getByTestId('playback-position')).toContainText('▶️ 1/2');

  await page.getByTestId('playback-stop').click();
  await expect(page.getByTestId('playback-position')).toHaveCount(0);
  // The resume switches the show overlays on again; the stop switches them off.
  await expect
    .poll(async () =>
      (await received(vmixSim)).map((c) => c.call).filter((c) => c.startsWith('OverlayInput1')),
    )
    .toEqual([
      `OverlayInput1In(${logo.key})`,
      `OverlayInput1In(${logo.key})`,
      `OverlayInput1Out(${logo.key})`,
    ]);
  expect((await received(vmixSim)).map((c) => c.call).filter((c) => c.startsWith('Cut'))).toEqual([
    `Cut(${cams[0]?.key})`,
  ]);
});

test('a Cut that vMix answers late holds up the rest of its cue, which still goes out in order', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(90_000);
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  const [clip, cam1, cam2, lower] = ['Opener.mp4', 'Camera1', 'Camera2', 'Lower Third.gtzip'].map(
    (title) => byTitle(state, title),
  ) as [SimInput, SimInput, SimInput, SimInput];
  // Cut A starts a 1 s clip, Cut B holds 1 s: each step's time is over before vMix answers.
  const plan = {
    name: 'Slow vMix',
    description: '',
    header: { sendung: 'Rehearsal', von: '20:00:00', termine: [] },
    cues: [
      {
        ...emptyCue,
        id: 'c1',
        pos: 1,
        laenge: '0:30',
        live_grafik: 'Slow answers',
        vmixCommands: [
          { ...vmixCommand('a', 'Cut', clip), savedDurationMs: 1_000 },
          {
            ...vmixCommand('t', 'SetText', lower),
            params: { SelectedName: 'Name.Text', Value: 'Anna Berg' },
          },
          { ...vmixCommand('b', 'Cut', cam2), savedDurationMs: 1_000 },
          vmixCommand('c', 'Cut', cam1),
        ],
      },
    ],
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  await clearRequests(vmixSim);
  const fault = (body: object) =>
    fetch(`${vmixSim.origin}/sim/fault`, { method: 'POST', body: JSON.stringify(body) });
  // Every answer of vMix takes 2.5 s, well within the executor's 5 s.
  expect((await fault({ delayMs: 2_500 })).status).toBe(200);
  try {
    await page.getByTestId('play-toggle').click();
    await expect
      .poll(async () => (await received(vmixSim)).map((c) => c.call), { timeout: 60_000 })
      .toEqual([
        `Cut(${clip.key})`,
        `SetText(${lower.key})`,
        `Cut(${cam2.key})`,
        `Cut(${cam1.key})`,
      ]);
  } finally {
    await fetch(`${vmixSim.origin}/sim/fault`, { method: 'DELETE' });
  }
  await page.getByTestId('playback-stop').click();
});

test('▶ on a row starts there, a MIDI plan action jumps, and the inputs restart on request', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const { cams, inputs } = await openShow(page, vmixSim, ['0:30', '0:30', '0:30']);
  await clearRequests(vmixSim);

  const play = page.locator('tr[data-cue-id="c2"]').getByTestId('cue-play');
  await play.click();
  await play.click();
  await expect(page.getByTestId('playback-position')).toContainText('2/3');
  await call(page, 'EmitTestEvent', 'midi-plan', { action: 'plan.cue', param: '3' });
  await expect(page.getByTestId('playback-position')).toContainText('3/3');
  await call(page, 'EmitTestEvent', 'midi-plan', { action: 'plan.stop' });
  await expect(page.getByTestId('playback-position')).toHaveCount(0);
  const cuts = (await received(vmixSim)).map((c) => c.call).filter((c) => c.startsWith('Cut'));
  expect(cuts).toEqual([`Cut(${cams[1]?.key})`, `Cut(${cams[2]?.key})`]);

  await clearRequests(vmixSim);
  await page.getByTestId('restart-all').click();
  const playable = inputs
    .filter((i) => ['video', 'videolist'].includes(i.type.toLowerCase()))
    .map((i) => `Restart(${i.number})`);
  await expect(toast(page, `🔄 ${playable.length} videos restarted`)).toBeVisible();
  expect((await received(vmixSim)).map((c) => c.call)).toEqual(playable);
});

test('a scheduled start is refused in the past, counts down in the toolbar and can be cancelled', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  await openShow(page, vmixSim, ['0:30']);
  // The field takes the page's local time.
  const local = (offsetMs: number) =>
    page.evaluate((ms) => {
      const d = new Date(Date.now() + ms);
      const p = (n: number) => String(n).padStart(2, '0');
      return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
    }, offsetMs);

  await page.getByTestId('schedule-button').click();
  const dialog = page.getByTestId('schedule-dialog');
  await dialog.getByTestId('schedule-time').fill(await local(-60_000));
  await dialog.getByTestId('schedule-accept').click();
  await expect(toast(page, 'Please select a time in the future')).toBeVisible();
  await expect(dialog).toBeVisible();

  await dialog.getByTestId('schedule-time').fill(await local(2 * 3_600_000));
  await dialog.getByTestId('schedule-repeat').selectOption('daily');
  await dialog.getByTestId('schedule-accept').click();
  await expect(dialog).toHaveCount(0);
  await expect(toast(page, 'Scheduled for')).toContainText('(Daily)');
  await expect(page.getByTestId('schedule-countdown')).toContainText(/0[12]:\d\d:\d\d 📅/);
  await expect.poll(() => stayAwake(page)).toBe(true);

  await page.getByTestId('schedule-countdown').getByRole('button').click();
  await expect(toast(page, 'Scheduled start cancelled')).toBeVisible();
  await expect(page.getByTestId('schedule-countdown')).toHaveCount(0);
  await expect.poll(() => stayAwake(page)).toBe(false);
});
