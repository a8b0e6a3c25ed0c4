import type { Page } from '@playwright/test';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, emptyCue, simState, vmixCommand, type SimInput } from '../simPlan';
import type { VmixSim } from '../fixtures';

// While a show runs the operator sees where it stands: the playing row stays in view unless
// they scrolled away by hand in the last 10 s, a pause is plain in the row and the header, and
// the header's over/under counts the pause against the plan.

interface ShowCue {
  laenge: string;
  live_grafik: string;
}

/** A plan of `cues`, each cutting to a camera of vmix-sim, opened as a file would be. */
async function openShow(
  page: Page,
  sim: VmixSim,
  cues: ShowCue[],
  header: Record<string, string> = {},
) {
  const state = await simState(sim);
  const cams: SimInput[] = [byTitle(state, 'Camera1'), byTitle(state, 'Camera2')];
  const plan = {
    name: 'Evening Show',
    description: '',
    header: { sendung: 'Evening Show', von: '20:00:00', termine: [], ...header },
    cues: cues.map((cue, i) => ({
      ...emptyCue,
      id: `c${i + 1}`,
      pos: i + 1,
      ...cue,
      vmixCommands: [vmixCommand(`cut${i + 1}`, 'Cut', cams[i % 2]!)],
    })),
  };
  await call(page, 'EmitTestEvent', 'file-opened', plan as never);
  await expect(page.getByTestId('cue-row')).toHaveCount(cues.length);
  await expect(page.getByTestId('connection-status')).toContainText('🟢');
}

/** Whether the row of the cue lies wholly inside the timeline's scrolled view. */
const rowInView = (page: Page, cueId: string) =>
  page.evaluate((id) => {
    const scroller = document.querySelector('[data-testid="timeline-scroll"]');
    const row = document.querySelector(`tr[data-cue-id="${id}"]`);
    if (!scroller || !row) return false;
    const view = scroller.getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
  }, cueId);

const playingCue = (page: Page) =>
  page.locator('tr[data-playing="true"]').getAttribute('data-cue-id', { timeout: 2_000 });

const scrollTop = (page: Page) =>
  page.getByTestId('timeline-scroll').evaluate((el) => Math.round(el.scrollTop));

/** "+0:10" → 10, "−1:05" → −65. */
function seconds(overUnder: string): number {
  const match = /^([+\u2212]?)(\d+):(\d\d)$/.exec(overUnder.trim());
  if (!match) throw new Error(`no over/under: "${overUnder}"`);
  const value = Number(match[2]) * 60 + Number(match[3]);
  return match[1] === '\u2212' ? -value : value;
}

test.describe('a running show', () => {
  // Cuts to cameras go on at once: each cue holds for its own length only.
  test.use({ backendSettings: { language: 'EN', theme: 'dark', defaultImageDurationSec: 0 } });

  test('the playing row stays in view; scrolled away by hand it stays away for 10 s, then follows', async ({
    page,
    backend,
    vmixSim,
  }) => {
    test.setTimeout(90_000);
    await page.setViewportSize({ width: 1100, height: 560 });
    await page.goto(backend.url);
    const cues = Array.from({ length: 40 }, (_, i) => ({
      laenge: '0:01',
      live_grafik: `Short ${i + 1}`,
    }));
    await openShow(page, vmixSim, cues);

    await page.getByTestId('play-toggle').click();
    await expect(page.locator('tr[data-cue-id="c10"]')).toHaveAttribute('data-playing', 'true', {
      timeout: 20_000,
    });
    // Row 10 lies well below the first screen: the timeline scrolled to it by itself.
    await expect.poll(() => rowInView(page, 'c10'), { timeout: 3_000 }).toBe(true);
    expect(await scrollTop(page)).toBeGreaterThan(0);

    // The operator reads the top of the rundown again.
    await page.getByTestId('timeline-scroll').hover();
    await page.mouse.wheel(0, -20_000);
    await expect.poll(() => scrollTop(page)).toBe(0);
    const away = Date.now();
    const passed: string[] = [];
    while (Date.now() - away < 8_500) {
      await page.waitForTimeout(1_000);
      expect(await scrollTop(page)).toBe(0);
      passed.push((await playingCue(page)) ?? '');
    }
    // The run went on below meanwhile, out of sight.
    expect(new Set(passed).size).toBeGreaterThan(4);
    expect(await rowInView(page, passed[passed.length - 1]!)).toBe(false);

    // Ten seconds after the wheel the timeline follows the run again.
    await expect
      .poll(async () => rowInView(page, (await playingCue(page)) ?? ''), { timeout: 5_000 })
      .toBe(true);
    expect(Date.now() - away).toBeGreaterThanOrEqual(9_500);
    await page.getByTestId('playback-stop').click();
  });

  test('a 10 s pause is plain in the row and the header and puts the show 10 s behind', async ({
    page,
    backend,
    vmixSim,
  }) => {
    test.setTimeout(60_000);
    await page.goto(backend.url);
    await openShow(page, vmixSim, [
      { laenge: '0:40', live_grafik: 'Opening' },
      { laenge: '0:30', live_grafik: 'Interview' },
    ]);
    await page.getByTestId('play-toggle').click();
    const status = page.getByTestId('show-status');
    await expect(status).toBeVisible();
    await expect(page.getByTestId('show-next')).toHaveText('Interview');
    await expect(page.getByTestId('show-over-under')).toHaveAttribute('data-kind', 'onTime');
    // The remaining time reads from across the room.
    const size = await page
      .getByTestId('show-remaining')
      .evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    expect(size).toBeGreaterThanOrEqual(48);

    await page.waitForTimeout(2_000);
    await page.keyboard.press('p');
    const row = page.locator('tr[data-cue-id="c1"]');
    await expect(row).toHaveAttribute('data-paused', 'true');
    await expect(row.getByTestId('row-paused')).toHaveText('PAUSED');
    await expect(row.getByTestId('countdown')).toHaveAttribute('data-paused', 'true');
    await expect(row.getByTestId('countdown')).toContainText('⏸️');
    await expect(page.getByTestId('show-paused')).toHaveText('⏸ PAUSED');
    // A stopped clock: no pulse, not the on-air colour of a running countdown.
    const looks = await row
      .getByTestId('countdown')
      .evaluate((el) => getComputedStyle(el).animationName);
    expect(looks).toBe('none');

    await page.waitForTimeout(10_000);
    await page.keyboard.press('p');
    await expect(page.getByTestId('show-paused')).toHaveCount(0);
    await expect(row).not.toHaveAttribute('data-paused', 'true');
    const over = page.getByTestId('show-over-under');
    const behind = seconds((await over.textContent()) ?? '');
    expect(behind).toBeGreaterThanOrEqual(9);
    expect(behind).toBeLessThanOrEqual(12);
    await expect(over).toHaveAttribute('data-kind', 'behind');
    await page.getByTestId('playback-stop').click();
    await expect(status).toHaveCount(0);
  });
});

// The running show as the operator sees it, in both themes, two widths and two languages.
const LOOKS = [
  { language: 'EN', theme: 'dark' },
  { language: 'EN', theme: 'light' },
  { language: 'DE', theme: 'dark' },
  { language: 'DE', theme: 'light' },
] as const;

for (const look of LOOKS) {
  test.describe(`the running show, ${look.language} ${look.theme}`, () => {
    test.use({ backendSettings: { ...look, defaultImageDurationSec: 0 } });

    test('pictures at 1366 and 1920 px', async ({ page, backend, vmixSim }, testInfo) => {
      test.setTimeout(60_000);
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.goto(backend.url);
      const names = [
        'Opening titles',
        'Welcome',
        'Interview: Anna Berg',
        'Report: Harbour',
        'Studio talk',
        'Weather',
        'Music: The Fjords',
        'Sports round-up',
        'Trailer',
        'Goodbye',
      ];
      // Planned 20:00–20:10; the rundown runs 11:15.
      await openShow(
        page,
        vmixSim,
        names.map((live_grafik, i) => ({ live_grafik, laenge: i === 2 ? '3:00' : '0:55' })),
        { von: '20:00:00', bis: '20:10:00', laenge: '10:00' },
      );
      const footerNote =
        look.language === 'DE'
          ? 'Ablauf 11:15 — 1:15 länger als geplant'
          : 'Rundown 11:15 — 1:15 longer than planned';
      await expect(page.getByTestId('rundown-vs-plan')).toHaveText(footerNote);
      await page.getByTestId('play-toggle').click();
      await page.waitForTimeout(1_000);
      // A short pause puts the show a few seconds behind.
      await page.keyboard.press('p');
      await page.waitForTimeout(6_000);
      await page.keyboard.press('p');
      await expect(page.getByTestId('show-over-under')).toHaveAttribute('data-kind', 'behind');
      await expect(page.getByTestId('toast')).toHaveCount(0, { timeout: 5_000 });
      for (const width of [1366, 1920]) {
        await page.setViewportSize({ width, height: width === 1366 ? 768 : 1080 });
        await page.waitForTimeout(300);
        await page.screenshot({
          path: testInfo.outputPath(`show-${look.language}-${look.theme}-${width}.png`),
        });
      }
      await page.keyboard.press('p');
      await expect(page.getByTestId('show-paused')).toBeVisible();
      await page.screenshot({
        path: testInfo.outputPath(`show-${look.language}-${look.theme}-paused.png`),
      });
      await page.getByTestId('playback-stop').click();
    });
  });
}
