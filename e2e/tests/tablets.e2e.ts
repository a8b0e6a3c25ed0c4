// Tablets run the show end to end: the UI in the browser host with a plan open, the program's own
// tablet server (on loopback in test runs), vmix-sim as vMix, and a phone and a tablet in browser
// contexts of their own. What the phone presses must reach vMix, what vMix does must come back as
// tally and fader positions, and a plan opened in the UI must replace the phone's buttons.
import { join } from 'node:path';
import type { Browser, Page, TestInfo } from '@playwright/test';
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

const PIN = '3579';

/** A plan whose cues each cut to one input; a command named "Cam 1: Wide" shows as "Cam 1". */
async function writePlan(
  page: Page,
  path: string,
  name: string,
  cues: Array<{ label: string; input: SimInput }>,
) {
  await call(
    page,
    'SavePlanToPath',
    {
      name,
      description: '',
      header: { sendung: name, von: '20:00:00', termine: [] },
      cues: cues.map(({ label, input }, i) => ({
        ...emptyCue,
        id: `c${i + 1}`,
        pos: i + 1,
        laenge: '01:00',
        manualDuration: true,
        beitrag: `Segment ${i + 1}`,
        vmixCommands: [{ ...vmixCommand(`cut${i + 1}`, 'Cut', input), name: label }],
      })),
    } as never,
    path,
  );
}

async function openFile(page: Page, path: string) {
  const dialog = page.getByTestId('host-dialog');
  await page.keyboard.press('Control+o');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('timeline')).toBeVisible();
}

async function shot(page: Page, testInfo: TestInfo, name: string) {
  const path = testInfo.outputPath(`${name}.png`);
  await page.screenshot({ path });
  await testInfo.attach(`${name}.png`, { path, contentType: 'image/png' });
}

const devices = {
  phone: { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true },
  tablet: { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: false },
};

async function openTablet(browser: Browser, device: keyof typeof devices, url: string) {
  const context = await browser.newContext(devices[device]);
  const tablet = await context.newPage();
  await tablet.goto(url);
  return { context, tablet };
}

async function enterPin(tablet: Page, pin: string) {
  await tablet.locator('.pininput').fill(pin);
  await tablet.getByRole('button', { name: 'OK' }).click();
}

const fire = (tablet: Page, label: string) => tablet.locator('.fire', { hasText: label });

/** The functions vMix received, as "<function> <input title>". */
async function functions(sim: VmixSim): Promise<string[]> {
  const { inputs } = await simState(sim);
  return (await simRequests(sim)).flatMap((r) => {
    if (!r.function) return [];
    const key = new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1)).get('Input');
    const title = inputs.find((input) => input.key === key)?.title;
    return [title ? `${r.function} ${title}` : r.function];
  });
}

/** The master fader's position in vMix's own state document. */
async function masterVolume(sim: VmixSim): Promise<number> {
  const xml = await (
    await fetch(`${sim.origin}/api`, { signal: AbortSignal.timeout(5000) })
  ).text();
  const m = /<master\b[^>]*\bvolume="([\d.]+)"/.exec(xml);
  if (!m) throw new Error('vmix-sim has no master channel');
  return Number(m[1]);
}

test('a phone runs the open plan: PIN, presses, tally, fader, plan change, PIN attempt limit', async ({
  page,
  backend,
  vmixSim,
  browser,
  request,
}, testInfo) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');

  const state = await simState(vmixSim);
  const camera1 = byTitle(state, 'Camera1');
  const camera2 = byTitle(state, 'Camera2');
  const logo = byTitle(state, 'Logo.png');
  expect(state.active).toBe(camera1.number);
  const show = join(backend.documents, 'Show.cuvelo');
  const other = join(backend.documents, 'Other.cuvelo');
  await writePlan(page, show, 'Show', [
    { label: 'Cam 1: Wide', input: camera1 },
    { label: 'Cam 2: Close', input: camera2 },
  ]);
  await writePlan(page, other, 'Other', [{ label: 'Logo: Full', input: logo }]);
  await openFile(page, show);

  // The operator sets the PIN in the settings, saves, and switches the tablet server on.
  await page.getByTestId('open-settings').click();
  await page.getByTestId('settings-tab-webctrl').click();
  await page.getByTestId('webctrl-pin').fill(PIN);
  await page.getByTestId('settings-save').click();
  await expect(page.getByTestId('settings-save')).toBeHidden();
  await page.getByTestId('open-settings').click();
  await page.getByTestId('settings-tab-webctrl').click();
  await page.getByTestId('webctrl-switch').click();
  await expect(page.getByTestId('webctrl-status')).toContainText('🔒');
  await page.getByTestId('settings-cancel').click();
  const status = await call(page, 'GetWebControllerStatus');
  expect(status.running).toBe(true);
  expect(status.pinSet).toBe(true);
  const tabletUrl = `http://127.0.0.1:${status.port}/`;

  // 1. The phone asks for the PIN, then shows the open plan's buttons.
  const { context: phoneContext, tablet: phone } = await openTablet(browser, 'phone', tabletUrl);
  await expect(phone.locator('.pin')).toBeVisible();
  await shot(phone, testInfo, 'phone-pin');
  await enterPin(phone, PIN);
  await expect(phone.locator('.pin')).toBeHidden();
  await expect(phone.locator('.title')).toHaveText('Show');
  await expect(phone.locator('.fire .lbl')).toHaveText(['Cam 1', 'Cam 2']);

  // 3 (before). vMix has Camera1 on program: its button says so.
  await expect(fire(phone, 'Cam 1')).toHaveClass(/t-pgm/);
  await expect(fire(phone, 'Cam 1').locator('.badge')).toHaveText('PGM');
  await shot(phone, testInfo, 'phone-buttons');

  // 2. A tap on "Cam 2" reaches vMix as the cue's Cut.
  await clearSimRequests(vmixSim);
  await fire(phone, 'Cam 2').tap();
  await expect.poll(() => functions(vmixSim)).toEqual(['Cut Camera2']);

  // 3. The cut put Camera2 on program; the tally follows on the phone.
  await expect.poll(async () => (await simState(vmixSim)).active).toBe(camera2.number);
  await expect(fire(phone, 'Cam 2')).toHaveClass(/t-pgm/);
  await expect(fire(phone, 'Cam 2').locator('.badge')).toHaveText('PGM');
  await expect(fire(phone, 'Cam 1')).not.toHaveClass(/t-pgm/);

  // 4. The master fader in the mixer view, dragged most of the way down, sets vMix's master.
  expect(await masterVolume(vmixSim)).toBe(100);
  await phone.getByRole('button', { name: 'CTRL' }).click();
  const master = phone.locator('.strip[data-id="Master"] .vslider');
  await expect(master).toHaveValue('100');
  await shot(phone, testInfo, 'phone-mixer');
  const box = (await master.boundingBox())!;
  await phone.mouse.move(box.x + box.width / 2, box.y + 2);
  await phone.mouse.down();
  await phone.mouse.move(box.x + box.width / 2, box.y + box.height * 0.5, { steps: 6 });
  await phone.mouse.move(box.x + box.width / 2, box.y + box.height * 0.75, { steps: 4 });
  await phone.mouse.up();
  const position = Number(await master.inputValue());
  expect(position).toBeLessThan(60);
  // The fader position goes to vMix as it is, and vMix's master follows it down.
  await expect
    .poll(async () =>
      (await simRequests(vmixSim))
        .filter((r) => r.function === 'SetMasterVolume')
        .map((r) => new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1)).get('Value'))
        .at(-1),
    )
    .toBe(String(position));
  await expect.poll(() => masterVolume(vmixSim)).toBeLessThan(60);

  // The same page at tablet size, for its pictures: PIN screen, buttons, mixer.
  const { context: padContext, tablet: pad } = await openTablet(browser, 'tablet', tabletUrl);
  await expect(pad.locator('.pin')).toBeVisible();
  await shot(pad, testInfo, 'tablet-pin');
  await enterPin(pad, PIN);
  await expect(pad.locator('.fire .lbl')).toHaveText(['Cam 1', 'Cam 2']);
  await expect(fire(pad, 'Cam 2').locator('.badge')).toHaveText('PGM');
  await shot(pad, testInfo, 'tablet-buttons');
  await pad.getByRole('button', { name: 'CTRL' }).click();
  await expect(pad.locator('.strip[data-id="Master"] .vslider')).not.toHaveValue('100');
  await shot(pad, testInfo, 'tablet-mixer');
  await padContext.close();

  // 5. Another plan opened in the UI replaces the phone's buttons without a reload.
  await phone.getByRole('button', { name: 'Cues' }).click();
  await openFile(page, other);
  await expect(phone.locator('.title')).toHaveText('Other');
  await expect(phone.locator('.fire .lbl')).toHaveText(['Logo']);
  await clearSimRequests(vmixSim);
  await fire(phone, 'Logo').tap();
  await expect.poll(() => functions(vmixSim)).toEqual(['Cut Logo.png']);
  await phoneContext.close();

  // 6. A tablet guessing the PIN: five wrong tries are answered "wrong", the sixth is held
  // back, and the page says to wait. The right PIN from the same address waits too.
  const { context: guessContext, tablet: guess } = await openTablet(browser, 'phone', tabletUrl);
  await expect(guess.locator('.pin')).toBeVisible();
  for (let i = 0; i < 5; i++) {
    await enterPin(guess, String(1000 + i));
    await expect(guess.locator('.pinerr')).toHaveText(/Wrong PIN/);
    await expect(guess.locator('.pininput')).toHaveValue('');
  }
  await enterPin(guess, '1005');
  await expect(guess.locator('.pinerr')).toHaveText(/Too many attempts – try again in \d+ s/);
  await shot(guess, testInfo, 'phone-pin-held');
  const held = await request.post(`${tabletUrl}api/auth`, { data: { pin: PIN } });
  expect(held.status()).toBe(429);
  expect(Number(held.headers()['retry-after'])).toBeGreaterThan(0);
  await guessContext.close();
});

test('a press from a tablet that missed a plan change runs nothing of the new plan', async ({
  page,
  backend,
  vmixSim,
  request,
}) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const state = await simState(vmixSim);
  const show = join(backend.documents, 'Show.cuvelo');
  const other = join(backend.documents, 'Other.cuvelo');
  // Both plans' first buttons get the same id.
  await writePlan(page, show, 'Show', [{ label: 'Cam 1', input: byTitle(state, 'Camera1') }]);
  await writePlan(page, other, 'Other', [{ label: 'Logo', input: byTitle(state, 'Logo.png') }]);
  await openFile(page, show);
  await call(page, 'StartWebController');
  const { port } = await call(page, 'GetWebControllerStatus');
  const tablet = `http://127.0.0.1:${port}`;
  const surface = async () =>
    (await (await request.get(`${tablet}/api/surface`)).json()) as {
      version: number;
      surface: { planName: string; pages: Array<{ buttons: Array<{ id: string }> }> } | null;
    };
  await expect.poll(async () => (await surface()).surface?.planName).toBe('Show');
  const before = await surface();
  const id = before.surface!.pages[0]!.buttons[0]!.id;

  await openFile(page, other);
  await expect.poll(async () => (await surface()).surface?.planName).toBe('Other');
  const after = await surface();
  expect(after.surface!.pages[0]!.buttons[0]!.id).toBe(id);
  expect(after.version).toBeGreaterThan(before.version);

  await clearSimRequests(vmixSim);
  const stale = await request.post(`${tablet}/api/fire`, {
    data: { buttonId: id, version: before.version },
  });
  expect(stale.status()).toBe(409);
  const current = await request.post(`${tablet}/api/fire`, {
    data: { buttonId: id, version: after.version },
  });
  expect(current.status()).toBe(200);
  await expect.poll(() => functions(vmixSim)).toEqual(['Cut Logo.png']);
});
