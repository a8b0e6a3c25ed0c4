import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page, TestInfo } from '@playwright/test';
import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, clearSimRequests, simRequests, simState, type SimInput } from '../simPlan';

/** What vMix received since the log was emptied: "<function> <other parameters, sorted>". */
async function received(sim: VmixSim): Promise<string[]> {
  return (await simRequests(sim))
    .filter((r) => r.function)
    .map((r) => {
      const query = new URLSearchParams(r.path.slice(r.path.indexOf('?') + 1));
      query.delete('Function');
      query.sort();
      return `${r.function} ${query.toString()}`;
    });
}

const editor = (page: Page) => page.getByTestId('cue-editor');
const builder = (page: Page) => page.getByTestId('command-builder');
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text });
const names = (page: Page) =>
  editor(page)
    .getByTestId('ce-command')
    .evaluateAll((items) => items.map((item) => item.textContent ?? ''));

async function openEditor(page: Page) {
  await page.locator('tr[data-cue-id="c1"] td.tl-grafik').click();
  await expect(editor(page)).toBeVisible();
}

/** Opens the builder from the editor and picks a function by typing it, as an operator would. */
async function pick(page: Page, filter: string, id: string) {
  const add = editor(page).getByTestId('ce-add-command');
  if (await add.isVisible()) await add.click();
  else await editor(page).getByTestId('ce-add-first-command').click();
  await expect(builder(page)).toBeVisible();
  await expect(builder(page).getByTestId('builder-filter')).toBeFocused();
  await page.keyboard.type(filter);
  await builder(page).locator(`[role="option"][data-id="${id}"]`).click();
  await expect(builder(page).locator(`[role="option"][data-id="${id}"]`)).toHaveAttribute(
    'aria-selected',
    'true',
  );
}

const chooseInput = (page: Page, input: SimInput) =>
  builder(page).getByTestId('builder-input').selectOption(`main:${input.key}`);

async function shot(page: Page, testInfo: TestInfo, name: string) {
  await builder(page).screenshot({ path: testInfo.outputPath(`builder-${name}.png`) });
}

test('commands made in the builder are stored, fired in order and come back with the plan', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const { inputs } = await simState(vmixSim);
  const opener = byTitle({ inputs }, 'Opener.mp4');
  const clips = inputs.find((input) => input.type.toLowerCase() === 'videolist');
  if (!clips) throw new Error('vmix-sim has no video list');
  const plan = {
    name: 'Builder Rehearsal',
    description: '',
    header: { sendung: 'Rehearsal', von: '20:00:00', termine: [] },
    cues: [
      {
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        zeit: '20:00:00',
        zeit_bis: '',
        live_grafik: 'Opener',
        beitrag: 'Welcome',
        sendeort: '',
        velmar_tv: '',
        vmix_effect: '',
        vmix_input: '',
        notes: '',
        technical_notes: '',
        vmixCommands: [],
      },
    ],
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  await openEditor(page);

  // A Fade of the opener with a duration: the API call shows it before it is made.
  await pick(page, 'fade', 'Fade');
  // One box over the editor; its head names the cue's time and command count.
  await expect(page.locator('.dialog-title', { hasText: 'vMix Command Builder' })).toHaveCount(1);
  const context = builder(page).getByTestId('builder-time');
  await expect(context).toHaveText('Time "20:00:00" (0 Commands)');
  await chooseInput(page, opener);
  await builder(page).getByTestId('param-Duration').fill('2000');
  await expect(builder(page).getByTestId('builder-api-call')).toHaveText(
    `Function=Fade&Input=${opener.key}&Duration=2000`,
  );
  await expect(builder(page).getByTestId('builder-name')).toHaveValue('Fade: Opener.mp4');
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 8000 });
  // Nothing of the page covers the context line once the toasts have gone.
  const box = await context.boundingBox();
  if (!box) throw new Error('the context line has no box');
  const onTop = await page.evaluate(
    ({ x, y }) => !!document.elementFromPoint(x, y)?.closest('[data-testid="builder-time"]'),
    { x: box.x + box.width / 2, y: box.y + box.height / 2 },
  );
  expect(onTop).toBe(true);
  await shot(page, testInfo, 'fade-dark');
  await builder(page).getByTestId('builder-create').click();
  await expect(builder(page)).toHaveCount(0);

  // The second item of the clip list, selected and cut to program.
  await pick(page, 'video list item', 'SelectIndex');
  await chooseInput(page, clips);
  await builder(page).getByTestId('param-Value').selectOption('2');
  await builder(page).getByTestId('param-Transition').selectOption('Cut');
  await expect(builder(page).getByTestId('builder-name')).toHaveValue(/^▶ .+ · /);
  await shot(page, testInfo, 'selectindex-dark');
  await builder(page).getByTestId('builder-create').click();

  // A line break and a text label to lay out the buttons.
  await pick(page, 'line break', 'LineBreak');
  await builder(page).getByTestId('builder-create').click();
  await pick(page, 'text', 'TextLabel');
  await builder(page).getByTestId('builder-name').fill('Part two');
  await builder(page).getByTestId('builder-create').click();

  // The HTTP request's panel, looked at and left without making one.
  await pick(page, 'http', 'HTTPRequest');
  await builder(page).getByTestId('param-Url').fill('http://127.0.0.1:9/cue?x=1');
  await builder(page).getByTestId('param-Method').selectOption('POST');
  await expect(builder(page).getByTestId('param-Body')).toBeVisible();
  await shot(page, testInfo, 'http-dark');
  await builder(page).getByTestId('command-builder-close').click();
  await expect(builder(page)).toHaveCount(0);

  await expect.poll(async () => (await names(page)).length).toBe(4);
  // The caption moves to the top of the list.
  const entries = editor(page).getByTestId('ce-command');
  await entries.nth(3).dragTo(entries.nth(0));
  const listed = await names(page);
  expect(listed[0]).toContain('Part two');
  expect(listed[1]).toContain('Fade: Opener.mp4');
  expect(listed[2]).toContain('·');

  // One command, then all: vMix gets the list's functions in order, the layout items never.
  await clearSimRequests(vmixSim);
  await entries.nth(1).getByTestId('ce-execute').click();
  await expect(toast(page, 'executed!')).toBeVisible();
  const all = editor(page).getByTestId('ce-execute-all');
  await all.click();
  await all.click();
  await expect(toast(page, '✅ 2 Commands Command executed!')).toBeVisible({ timeout: 10_000 });
  const fade = `Fade Duration=2000&Input=${opener.key}`;
  expect(await received(vmixSim)).toEqual([
    fade,
    fade,
    `SelectIndex Input=${clips.key}&Value=2`,
    `Cut Input=${clips.key}`,
  ]);

  await editor(page).getByTestId('ce-save').click();
  await expect(editor(page)).toHaveCount(0);
  const path = join(backend.documents, 'Built.cuvelo');
  await page.keyboard.press('Control+Shift+S');
  const dialog = page.getByTestId('host-dialog');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(toast(page, 'successfully saved')).toBeVisible();

  // The file holds the commands with the fields the builder gave them.
  const text = await readFile(path, 'utf8');
  expect(text).toContain(`apiCall: Function=Fade&Input=${opener.key}&Duration=2000`);
  expect(text).toMatch(/Duration: "?2000"?/);
  // Closed and opened again, the editor shows the same commands.
  await page.getByTestId('close-plan').click();
  await expect(page.getByTestId('cue-row')).toHaveCount(0);
  await page.keyboard.press('Control+o');
  await dialog.getByTestId('host-dialog-path').fill(path);
  await dialog.getByTestId('host-dialog-ok').click();
  await expect(page.getByTestId('cue-row')).toHaveCount(1);
  await openEditor(page);
  expect(await names(page)).toEqual(listed);
  const reread = await call(page, 'LoadPlanFromPath', path);
  const commands = reread.cues[0]?.vmixCommands ?? [];
  expect(commands.map((c) => c.vmixCommand)).toEqual([
    'TextLabel',
    'Fade',
    'SelectIndex',
    'LineBreak',
  ]);
  expect(commands[0]).toMatchObject({ name: 'Part two', category: 'layout' });
  expect(commands[1]).toMatchObject({
    vmixInput: opener.key,
    params: { Duration: '2000' },
    apiCall: `Function=Fade&Input=${opener.key}&Duration=2000`,
    category: 'transition',
    inputKey: opener.key,
  });
  expect(commands[2]).toMatchObject({
    vmixInput: clips.key,
    params: { Value: '2', Transition: 'Cut' },
    category: 'videolist',
  });
  expect(commands[2]?.apiCall).toMatch(new RegExp(`^Function=SelectIndex&Input=${clips.key}&`));

  // The three panels in the light theme.
  await editor(page).getByTestId('cue-editor-close').click();
  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  await openEditor(page);
  await pick(page, 'fade', 'Fade');
  await chooseInput(page, opener);
  await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 8000 });
  await shot(page, testInfo, 'fade-light');
  await builder(page).getByTestId('command-builder-close').click();
  await pick(page, 'video list item', 'SelectIndex');
  await chooseInput(page, clips);
  await shot(page, testInfo, 'selectindex-light');
  await builder(page).getByTestId('command-builder-close').click();
  await pick(page, 'http', 'HTTPRequest');
  await shot(page, testInfo, 'http-light');
});

test("SetText offers the lower third's text fields and makes a command that sets one", async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const { inputs } = await simState(vmixSim);
  const title = byTitle({ inputs }, 'Lower Third.gtzip');
  const plan = {
    name: 'Titles',
    description: '',
    header: { sendung: 'Titles', von: '20:00:00', termine: [] },
    cues: [
      {
        id: 'c1',
        pos: 1,
        laenge: '05:00',
        zeit: '20:00:00',
        zeit_bis: '',
        live_grafik: 'Guest',
        beitrag: '',
        sendeort: '',
        velmar_tv: '',
        vmix_effect: '',
        vmix_input: '',
        notes: '',
        technical_notes: '',
        vmixCommands: [],
      },
    ],
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
  await openEditor(page);
  await pick(page, 'settext', 'SetText');
  await chooseInput(page, title);

  // The fields vMix reports for the title, as choices of a field that still takes free text.
  const fields = builder(page).getByTestId('param-SelectedName-fields').locator('option');
  await expect(fields).toHaveCount(2);
  expect(
    await fields.evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value)),
  ).toEqual(['Name.Text', 'Role.Text']);
  const create = builder(page).getByTestId('builder-create');
  await expect(create).toBeDisabled();
  await builder(page).getByTestId('param-SelectedName').fill('Role.Text');
  await builder(page).getByTestId('param-Value').fill('Guest of the day');
  await expect(create).toBeEnabled();
  await create.click();
  await expect(builder(page)).toBeHidden();
  await expect.poll(() => names(page)).toHaveLength(1);

  // Fired, vMix sets that field.
  await clearSimRequests(vmixSim);
  await editor(page).getByTestId('ce-command').first().getByTestId('ce-execute').click();
  await expect
    .poll(async () => (await received(vmixSim)).filter((r) => r.startsWith('SetText')))
    .toEqual([
      `SetText ${new URLSearchParams({ Input: title.key, SelectedName: 'Role.Text', Value: 'Guest of the day' }).toString()}`,
    ]);
});
