// Auto-playback drift: a run of short cues against vmix-sim, each cue's Cut arriving in vmix-sim
// compared with the moment the plan gives it (the first cue's arrival + k × (length + 100 ms)).
//
//   npx playwright test -c bench/playwright.config.ts playback_drift      (CUES=100 by default)
//
// Beside it, the lateness of the page's own timers (100 ms sleeps): a run that measured every wait
// from the moment the previous one woke would be late by about two such latenesses per cue (the
// cue's hold and the gap before the next), added up over the run.
import {
  figures,
  makePlan,
  openPage,
  openPlan,
  report,
  simInputs,
  simRequests,
  test,
  writeFigures,
} from './page_bench';

const CUE_MS = 1000;
const GAP_MS = 100;

// The cues' camera Cuts hold nothing of their own: each cue lasts its length.
test.use({ backendSettings: { language: 'EN', theme: 'dark', defaultImageDurationSec: 0 } });

test('playback: cue starts against the plan over a long run', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  const count = Number(process.env.CUES ?? 100);
  test.setTimeout(60_000 + count * (CUE_MS + GAP_MS) * 1.5);
  await openPage(page, backend);
  const inputs = await simInputs(vmixSim);
  const plan = makePlan([inputs[1]!, inputs[2]!], count, 1) as {
    cues: { laenge: string; vmixCommands: { vmixCommand: string; savedDurationMs: number }[] }[];
  };
  for (const cue of plan.cues) {
    cue.laenge = '0:01';
    for (const command of cue.vmixCommands) {
      command.vmixCommand = 'Cut';
      command.savedDurationMs = 0;
    }
  }
  await openPlan(backend, plan);
  await page.locator('[data-testid="cue-row"]').first().waitFor();

  // The page's timers, measured the same way the run sleeps.
  const timerLateMs = await page.evaluate(async () => {
    const late: number[] = [];
    for (let i = 0; i < 100; i++) {
      const start = performance.now();
      await new Promise((r) => setTimeout(r, 100));
      late.push(performance.now() - start - 100);
    }
    return late;
  });

  await fetch(`${vmixSim.origin}/sim/requests`, { method: 'DELETE' });
  await page.keyboard.press('p');
  await page
    .getByTestId('toast')
    .filter({ hasText: '⏹️ Playback ended' })
    .waitFor({ timeout: count * (CUE_MS + GAP_MS) * 1.5 });

  const cuts = (await simRequests(vmixSim)).filter((r) => r.function === 'Cut');
  const first = cuts[0]?.timeUs ?? 0;
  const offsets = cuts.map((r, k) => (r.timeUs - first) / 1000 - k * (CUE_MS + GAP_MS));
  const meanLate = timerLateMs.reduce((a, b) => a + b, 0) / timerLateMs.length;
  const lines = [
    `cues: ${cuts.length} of ${count}, each ${CUE_MS} ms + ${GAP_MS} ms gap`,
    figures('cue start - planned start', offsets),
    figures('|cue start - planned start|', offsets.map(Math.abs)),
    `offset of the last cue: ${(offsets.at(-1) ?? NaN).toFixed(2)} ms`,
    figures('page timer lateness (100 ms sleep)', timerLateMs),
    `waits chained from each wake would end ≈ ${(2 * meanLate * (cuts.length - 1)).toFixed(0)} ms late (2 × mean lateness × ${cuts.length - 1} cues)`,
  ];
  report('playback drift', lines);
  await writeFigures(testInfo.outputPath('playback_drift.txt'), lines);
});
