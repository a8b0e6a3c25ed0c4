// Background playback: the product's auto-playback while its page is hidden. A plan of one-second
// cues with one Cut each runs against vmix-sim; each cue's Cut as vmix-sim receives it is set
// against the moment the plan gives it (the run's start + k × 1.1 s, the start fitted to the cues
// of the first visible part), for the parts of the run the page was visible and hidden.
//
//   npx playwright test -c bench/playwright.config.ts background_playback
//       VISIBLE_S=60, HIDDEN_S=420 and SHOWN_AGAIN_S=30 by default; the run takes their sum + ~40 s
//
// Six runs at once, each with a vmix-sim of its own:
// (a) The browser host in headless Chromium started without Playwright, driven over its DevTools
//     pipe (cdp_pipe.ts: Playwright keeps every page it controls visible), as the UI runs (its
//     clock sleeps in a dedicated worker) and in a page whose `Worker` an init script removed, so
//     that the clock falls back to the page's own timers; each with one-second cues and with
//     ten-second ones (see LONG_CUE_S). The tab goes to the background behind a new tab in
//     front, and the page's own `document.visibilityState` (recorded on every change) says which
//     cues count as hidden.
// (b) The desktop window (build/cuvelo under Xvfb), once as the program runs (WebKit's timer
//     throttling switched off) and once with CUVELO_WEBKIT_TIMER_THROTTLING=1, hidden by
//     unmapping it (xwindow.py), which GTK takes for a minimize. No script of ours runs in that
//     page, so the hidden part is the time between unmap and map; background_clock shows that
//     WebKit reports the page hidden over it. The plan is the window's start-up file (what a
//     double-clicked plan gives), and playback starts with an XTest click on the ▶️ P button
//     where Chromium lays it out at the window's 1600 × 1000 (fire_latency does the same): a
//     key needs the page focused first, and a click anywhere else in the cue list would select
//     a cue and move the start.
//
// Every Cut carries its cue's number in a parameter vMix ignores (`Cue`), so a cue that was
// passed over or fired twice shows as such instead of shifting every cue after it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { Backend, VmixSim } from '../../e2e/fixtures';
import { ChromiumPipe } from './cdp_pipe';
import {
  bridgeCall,
  figures,
  launchBackend,
  launchVmixSim,
  makePlan,
  mustRun,
  percentile,
  privateFolders,
  report,
  run,
  simInputs,
  simRequests,
  sleep,
  startXvfb,
  stopChild,
  test,
  until,
  waitForRequest,
  webkitOnXvfb,
  which,
  writeBackendConfig,
} from './page_bench';

const VISIBLE_S = Number(process.env.VISIBLE_S ?? 60);
const HIDDEN_S = Number(process.env.HIDDEN_S ?? 420);
const SHOWN_AGAIN_S = Number(process.env.SHOWN_AGAIN_S ?? 30);
/** Between two cues. */
const GAP_MS = 100;
/** The plan's cues, as playback_drift's. */
const SHORT_CUE_S = 1;
/**
 * Cues long enough for five sleeps of the page's timers in a row between two sends: from then on
 * Chromium counts them as a chain and, once the tab has been hidden a while, wakes it once a
 * minute. One-second cues never get there, as each cue's send starts a new chain.
 */
const LONG_CUE_S = 10;
/**
 * Chromium 156 stretches a background tab's chained timers to once a minute from about a minute
 * hidden (background_clock): the hidden figures are also given from then on.
 */
const INTENSIVE_FROM_MS = 60_000;
/** Clicks on ▶️ P in the window, 3 s apart, before giving up. */
const PLAY_ATTEMPTS = 5;
// The cues' camera Cuts hold nothing of their own: each cue lasts its length.
const SETTINGS = { language: 'EN', theme: 'dark', defaultImageDurationSec: 0 };

const here = dirname(fileURLToPath(import.meta.url));
const binary = process.env.CUVELO_BINARY ?? resolve(here, '../../build/cuvelo');
const chromium = process.env.CUVELO_E2E_CHROMIUM ?? '/usr/bin/chromium';

/** A cue's length plus the gap: the time from one cue's start to the next one's. */
const periodMs = (cueS: number) => cueS * 1000 + GAP_MS;
/** Enough cues to outlast the run, so that it never reaches the end of the list. */
const cueCount = (cueS: number) =>
  Math.ceil(((VISIBLE_S + HIDDEN_S + SHOWN_AGAIN_S + 60) * 1000) / periodMs(cueS));

/** A plan of cues of `cueS` seconds, each one Cut to the next input, tagged with its number. */
async function cutPlan(sim: VmixSim, cueS: number): Promise<unknown> {
  const inputs = await simInputs(sim);
  const plan = makePlan([inputs[1]!, inputs[2]!], cueCount(cueS), 1) as {
    cues: {
      laenge: string;
      vmixCommands: {
        vmixCommand: string;
        savedDurationMs: number;
        params: Record<string, string>;
        apiCall: string;
      }[];
    }[];
  };
  plan.cues.forEach((cue, k) => {
    cue.laenge = `${Math.floor(cueS / 60)}:${String(cueS % 60).padStart(2, '0')}`;
    for (const command of cue.vmixCommands) {
      command.vmixCommand = 'Cut';
      command.savedDurationMs = 0;
      command.params = { Cue: String(k) };
      command.apiCall = `${command.apiCall.replace(/^Function=\w+/, 'Function=Cut')}&Cue=${k}`;
    }
  });
  return plan;
}

/** Wall-clock ms of what a run did, on the clock vmix-sim stamps its requests with. */
interface Marks {
  playAt: number;
  hiddenAt: number;
  shownAt: number;
  endAt: number;
}

interface RunResult {
  label: string;
  cueS: number;
  /** `data-clock` of the playback group, when the page can be asked (not in the window). */
  clock?: string;
  marks: Marks;
  /** Cue index (from 0) → wall-clock ms of each of its Cuts' arrival in vmix-sim. */
  arrivals: Map<number, number[]>;
  /** The program's own session-log lines about a held-up run (late cues, passed-over ones). */
  heldUp: string[];
  notes: string[];
}

/** Auto-playback's lines when it finds itself held up ("starts 2.3s late", "Skipped 4 cue(s)"). */
const HELD_UP = /held up/;

interface Run {
  /** Starts playback and runs the visible, hidden and visible again parts. */
  play(): Promise<RunResult>;
  close(): Promise<void>;
}

async function cutArrivals(sim: VmixSim): Promise<Map<number, number[]>> {
  const arrivals = new Map<number, number[]>();
  for (const r of await simRequests(sim)) {
    const cue = /[?&]Cue=(\d+)/.exec(r.path)?.[1];
    if (r.function !== 'Cut' || cue === undefined) continue;
    const list = arrivals.get(Number(cue)) ?? [];
    list.push(r.timeUs / 1000);
    arrivals.set(Number(cue), list);
  }
  return arrivals;
}

const firstCut = (sim: VmixSim, timeoutMs = 10_000) =>
  waitForRequest(sim, 0, (r) => r.function === 'Cut' && /[?&]Cue=/.test(r.path), timeoutMs);

// --- (a) the browser host's tab --------------------------------------------------------------

/** Every change of the page's visibility, wall-clock stamped, from the document's start. */
const VISIBILITY_RECORDER = `(() => {
  const stamp = () => [performance.timeOrigin + performance.now(), document.visibilityState];
  const log = [stamp()];
  Object.defineProperty(window, '__benchVisibility', { value: log });
  document.addEventListener('visibilitychange', () => log.push(stamp()));
})();`;
/** Without a Worker constructor the playback clock has to fall back to the page's timers. */
const NO_WORKER = 'delete window.Worker;';

interface PlayBox {
  x: number;
  y: number;
}

async function prepareTab(
  label: string,
  sim: VmixSim,
  backend: Backend,
  withoutWorker: boolean,
  cueS: number,
): Promise<Run & { playBox: PlayBox }> {
  const profile = await mkdtemp(join(tmpdir(), 'cuvelo-bench-chromium-'));
  const browser = ChromiumPipe.launch(chromium, [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--no-default-browser-check',
    '--window-size=1600,1000',
    `--user-data-dir=${profile}`,
    'about:blank',
  ]);
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  try {
    const { product } = await browser.send<{ product: string }>('Browser.getVersion');
    const { targetId } = await browser.send<{ targetId: string }>('Target.createTarget', {
      url: 'about:blank',
    });
    const { sessionId } = await browser.send<{ sessionId: string }>('Target.attachToTarget', {
      targetId,
      flatten: true,
    });
    const source = VISIBILITY_RECORDER + (withoutWorker ? NO_WORKER : '');
    await browser.send('Page.enable', {}, sessionId);
    await browser.send('Page.addScriptToEvaluateOnNewDocument', { source }, sessionId);
    await browser.send('Page.navigate', { url: backend.url }, sessionId);
    const ask = <T>(expression: string) => browser.evaluate<T>(sessionId, expression);
    const askUntil = (what: string, expression: string) =>
      until(what, 30_000, async () => ((await ask<boolean>(expression)) ? true : undefined));
    await askUntil(
      `${label}: the page reads vMix`,
      `!!document.querySelector('[data-testid="vmix-connection"][data-connected="true"]')`,
    );
    await bridgeCall(backend, 'SavePlanToPath', [
      await cutPlan(sim, cueS),
      join(backend.documents, 'Bench.cuvelo'),
    ]);
    await bridgeCall(backend, 'OpenFileFromOS', [join(backend.documents, 'Bench.cuvelo')]);
    await askUntil(
      `${label}: the plan's rows`,
      `!!document.querySelector('[data-testid="cue-row"]')`,
    );
    const clockOf = () =>
      ask<string>(
        `document.querySelector('[data-testid="playback-group"]')?.dataset.clock ?? 'none'`,
      );
    const playBox = await ask<PlayBox>(`(() => {
      const r = document.querySelector('[data-testid="play-toggle"]').getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
    const visibility = () => ask<string>('document.visibilityState');

    const play = async (): Promise<RunResult> => {
      const notes = [`${product}; Worker ${await ask<string>('typeof Worker')} in the page`];
      const clockBefore = await clockOf();
      const playAt = Date.now();
      await ask(`document.querySelector('[data-testid="play-toggle"]').click()`);
      if (!(await firstCut(sim))) throw new Error(`${label}: no Cut within 10 s of ▶️ P`);
      await sleep(VISIBLE_S * 1000);

      // Another tab in front puts this one in the background.
      const hiddenAt = Date.now();
      const cover = await browser.send<{ targetId: string }>('Target.createTarget', {
        url: 'about:blank',
      });
      await until(`${label}: the tab hidden`, 5000, async () =>
        (await visibility()) === 'hidden' ? true : undefined,
      );
      await sleep(HIDDEN_S * 1000);
      const stillHidden = await visibility();
      if (stillHidden !== 'hidden')
        notes.push(`the page said "${stillHidden}" before it was shown`);
      const shownAt = Date.now();
      await browser.send('Target.closeTarget', { targetId: cover.targetId });
      await browser.send('Target.activateTarget', { targetId });
      await until(`${label}: the tab visible again`, 5000, async () =>
        (await visibility()) === 'visible' ? true : undefined,
      );
      await sleep(SHOWN_AGAIN_S * 1000);
      const endAt = Date.now();
      const arrivals = await cutArrivals(sim);
      const clock = await clockOf();
      if (clock !== clockBefore) notes.push(`data-clock went from "${clockBefore}" to "${clock}"`);

      // The page's own account of when it was hidden, in place of the marks of this process.
      const changes = await ask<[number, string][]>('window.__benchVisibility');
      notes.push(
        `page visibility: ${changes
          .map(([at, state]) => `${state} at ${((at - playAt) / 1000).toFixed(1)} s`)
          .join(', ')} (from ▶️ P)`,
      );
      const hidden = changes.find(([at, state]) => state === 'hidden' && at >= playAt);
      const shown = changes.find(([at, state]) => state === 'visible' && hidden && at > hidden[0]);
      await ask(`document.querySelector('[data-testid="playback-stop"]')?.click()`);
      return {
        label,
        cueS,
        clock,
        marks: { playAt, hiddenAt: hidden?.[0] ?? hiddenAt, shownAt: shown?.[0] ?? shownAt, endAt },
        arrivals,
        heldUp: backend
          .output()
          .split('\n')
          .filter((l) => HELD_UP.test(l)),
        notes,
      };
    };
    return { play, close, playBox };
  } catch (error) {
    await close();
    throw error;
  }
}

// --- (b) the desktop window ------------------------------------------------------------------

async function prepareWindow(
  label: string,
  sim: VmixSim,
  saver: Backend,
  keepThrottling: boolean,
  playBox: PlayBox,
): Promise<Run> {
  const { root, dirs } = await privateFolders('cuvelo-bench-bgplay-');
  await writeBackendConfig(dirs.XDG_DOCUMENTS_DIR, SETTINGS, sim);
  const planPath = join(dirs.XDG_DOCUMENTS_DIR, 'Bench.cuvelo');
  await bridgeCall(saver, 'SavePlanToPath', [await cutPlan(sim, SHORT_CUE_S), planPath]);

  let xvfb: ChildProcess | undefined;
  let window: ChildProcess | undefined;
  let clicker: ChildProcess | undefined;
  const close = async () => {
    clicker?.stdin?.end();
    await stopChild(clicker);
    await stopChild(window);
    await stopChild(xvfb);
    await rm(root, { recursive: true, force: true });
  };
  let env: NodeJS.ProcessEnv = {};
  let windowId = '';
  let origin = { x: 0, y: 0 };
  const startLines: string[] = [];
  const heldUp: string[] = [];
  try {
    let display: string;
    ({ xvfb, display } = await startXvfb());
    env = {
      ...process.env,
      ...dirs,
      ...webkitOnXvfb(display),
      CUVELO_E2E: '1',
      CUVELO_VMIX_TCP_PORT: String(sim.tcpPort),
    };
    if (keepThrottling) env.CUVELO_WEBKIT_TIMER_THROTTLING = '1';
    else delete env.CUVELO_WEBKIT_TIMER_THROTTLING;
    window = spawn(binary, [planPath], { env, stdio: ['ignore', 'pipe', 'pipe'], cwd: root });
    window.stderr!.resume();
    createInterface({ input: window.stdout! }).on('line', (line) => {
      if (startLines.length < 40) startLines.push(line);
      if (HELD_UP.test(line)) heldUp.push(line);
    });
    await until(`${label}: the window's page`, 60_000, () =>
      Promise.resolve(startLines.some((l) => l.includes('UI ready (dom-ready)')) || undefined),
    );
    await sleep(3000); // the start-up file opens 300 ms after dom-ready, then its rows draw
    const info = await run('xwininfo', ['-name', 'Stagora'], env);
    windowId = /Window id: (0x[0-9a-f]+)/.exec(info)?.[1] ?? '';
    if (!windowId) throw new Error(`${label}: no window "Stagora" on ${display}: ${info}`);
    origin = {
      x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1] ?? 0),
      y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1] ?? 0),
    };
    clicker = spawn('python3', [join(here, 'xclick.py')], {
      env,
      stdio: ['pipe', 'pipe', 'inherit'],
    });
  } catch (error) {
    await close();
    throw error;
  }
  const stamps = createInterface({ input: clicker.stdout! })[Symbol.asyncIterator]();

  const play = async (): Promise<RunResult> => {
    const at = `click ${Math.round(origin.x + playBox.x)} ${Math.round(origin.y + playBox.y)}\n`;
    // A click before the page has drawn the plan is lost; one that starts playback has its Cut
    // in vmix-sim within milliseconds, so a click answered by none may be given again.
    let playAt = 0;
    for (let attempt = 0; attempt < PLAY_ATTEMPTS && playAt === 0; attempt++) {
      clicker.stdin!.write(at);
      const clickedAt = Number((await stamps.next()).value) / 1000;
      if (await firstCut(sim, 3000)) playAt = clickedAt;
    }
    if (playAt === 0) {
      const shot = join(tmpdir(), `background-playback-${keepThrottling ? 'kept' : 'off'}.png`);
      await run(
        'bash',
        ['-c', `xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '${shot}'`],
        env,
      );
      throw new Error(
        `${label}: no Cut after ${PLAY_ATTEMPTS} clicks (${at.trim()}); window: ${shot}`,
      );
    }
    await sleep(VISIBLE_S * 1000);
    const hiddenAt = Date.now();
    await mustRun('python3', [join(here, 'xwindow.py'), 'unmap', windowId], env);
    await sleep(HIDDEN_S * 1000);
    const shownAt = Date.now();
    await mustRun('python3', [join(here, 'xwindow.py'), 'map', windowId], env);
    await sleep(SHOWN_AGAIN_S * 1000);
    const endAt = Date.now();
    return {
      label,
      cueS: SHORT_CUE_S,
      marks: { playAt, hiddenAt, shownAt, endAt },
      arrivals: await cutArrivals(sim),
      heldUp,
      notes: startLines.filter((l) => /WebKit/.test(l)),
    };
  };
  return { play, close };
}

// --- figures ---------------------------------------------------------------------------------

interface Part {
  name: string;
  from: number;
  to: number;
}

function partLines(result: RunResult, startAt: number, part: Part): string[] {
  const offsets: number[] = [];
  const passedOver: number[] = [];
  let last: number | undefined;
  const period = periodMs(result.cueS);
  for (let k = 0; k < cueCount(result.cueS); k++) {
    const planned = startAt + k * period;
    if (planned < part.from || planned >= part.to) continue;
    const arrived = result.arrivals.get(k)?.[0];
    if (arrived === undefined) passedOver.push(k + 1);
    else offsets.push((last = arrived - planned));
  }
  const label = `  ${part.name}`;
  if (offsets.length === 0) return [`${label.padEnd(44)} no cue fired (${passedOver.length} due)`];
  const out = [
    figures(label, offsets.map(Math.abs)),
    `      last cue ${signed(last!)} ms; earliest ` +
      `${signed(Math.min(...offsets))} ms; passed over ${passedOver.length}`,
  ];
  if (passedOver.length > 0) out.push(`      passed over: cues ${ranges(passedOver)}`);
  return out;
}

const signed = (ms: number) => `${ms >= 0 ? '+' : ''}${ms.toFixed(1)}`;

/** 3, 4, 5, 9 → "3-5, 9". */
function ranges(numbers: number[]): string {
  const out: string[] = [];
  for (let i = 0; i < numbers.length;) {
    let j = i;
    while (j + 1 < numbers.length && numbers[j + 1] === numbers[j]! + 1) j++;
    out.push(i === j ? `${numbers[i]}` : `${numbers[i]}-${numbers[j]}`);
    i = j + 1;
  }
  return out.join(', ');
}

function runLines(result: RunResult): string[] {
  const { marks } = result;
  const clock = result.clock === undefined ? '' : `, data-clock "${result.clock}"`;
  const cues = `${cueCount(result.cueS)} cues of ${result.cueS} s + ${GAP_MS} ms`;
  const out = [`${result.label}, ${cues}${clock}:`];
  // The run's start as its Cuts show it: the median over the visible part's cues of their
  // arrival less k periods. The first cue alone would carry whatever its own send took longer
  // (it often comes some 10 ms late against the others) into every other cue's figure.
  const early = [...result.arrivals]
    .filter(([, [at]]) => at! >= marks.playAt && at! < marks.hiddenAt)
    .map(([k, [at]]) => at! - k * periodMs(result.cueS));
  if (early.length === 0) return [...out, '  no cue fired while visible', ...result.notes];
  const startAt = percentile(early, 50);
  const first = result.arrivals.get(0)?.[0];
  out.push(
    `  first cue ${first === undefined ? 'never fired' : `${signed(first - startAt)} ms`}` +
      ` against the start fitted to the visible cues`,
  );
  // The last cue counted was due a whole period before the log was read.
  const parts: Part[] = [
    { name: `visible, ${VISIBLE_S} s before`, from: marks.playAt, to: marks.hiddenAt },
    { name: 'hidden, all', from: marks.hiddenAt, to: marks.shownAt },
    {
      name: `hidden, from ${INTENSIVE_FROM_MS / 1000} s on`,
      from: marks.hiddenAt + INTENSIVE_FROM_MS,
      to: marks.shownAt,
    },
    { name: 'visible again', from: marks.shownAt, to: marks.endAt - periodMs(result.cueS) },
  ];
  for (const part of parts) out.push(...partLines(result, startAt, part));
  const twice = [...result.arrivals].filter(([, at]) => at.length > 1).map(([k]) => k + 1);
  if (twice.length > 0) out.push(`  fired more than once: cues ${ranges(twice)}`);
  out.push(
    `  hidden ${((marks.shownAt - marks.hiddenAt) / 1000).toFixed(1)} s from ` +
      `${((marks.hiddenAt - marks.playAt) / 1000).toFixed(1)} s after ▶️ P`,
  );
  const late = result.heldUp.filter((l) => / late /.test(l)).length;
  const skips = result.heldUp.filter((l) => /Skipped/.test(l));
  out.push(
    `  the program logged ${late} late start(s) and ${skips.length} skip(s) of held-up cues`,
  );
  for (const line of skips.slice(0, 3))
    out.push(`    ${line.replace(/^.*\[PLAYBACK\] /, '').replace(/ \(wrote \d+ bytes\)$/, '')}`);
  if (skips.length > 3) out.push(`    … ${skips.length - 3} more`);
  for (const note of result.notes) out.push(`  ${note}`);
  return out;
}

/** The tabs: label, whether the page's `Worker` is removed, the cues' length in seconds. */
const TABS = [
  ['(a) tab, as the UI runs', false, SHORT_CUE_S],
  ['(a) tab, Worker removed', true, SHORT_CUE_S],
  ['(a) tab, as the UI runs', false, LONG_CUE_S],
  ['(a) tab, Worker removed', true, LONG_CUE_S],
] as const;
/** The windows, with one-second cues: label, whether WebKit's throttling is kept. */
const WINDOWS = [
  ['(b) window, throttling off (the program)', false],
  ["(b) window, WebKit's throttling kept", true],
] as const;

// Playwright reads the fixtures from the first argument; this benchmark starts its own.
// eslint-disable-next-line no-empty-pattern
test('background playback: hidden tab and hidden window', async ({}, testInfo) => {
  test.setTimeout((VISIBLE_S + HIDDEN_S + SHOWN_AGAIN_S + 240) * 1000);
  for (const program of ['Xvfb', 'xwininfo', 'python3']) {
    if (!which(program)) test.skip(true, `${program} is missing`);
  }
  const sims: VmixSim[] = [];
  const backends: Awaited<ReturnType<typeof launchBackend>>[] = [];
  const runs: Run[] = [];
  try {
    // Every run has a vmix-sim of its own, every tab a browser host of its own.
    const tabs = await Promise.all(
      TABS.map(async ([label, withoutWorker, cueS]) => {
        const sim = await launchVmixSim();
        sims.push(sim);
        const backend = await launchBackend(sim, SETTINGS);
        backends.push(backend);
        return prepareTab(label, sim, backend, withoutWorker, cueS);
      }),
    );
    runs.push(...tabs);
    const windows = await Promise.all(
      WINDOWS.map(async ([label, keepThrottling]) => {
        const sim = await launchVmixSim();
        sims.push(sim);
        return prepareWindow(label, sim, backends[0]!, keepThrottling, tabs[0]!.playBox);
      }),
    );
    runs.push(...windows);
    const results = await Promise.all(runs.map((r) => r.play()));

    const lines = [
      "|Cut arrival - planned|, planned: the run's start + k × (cue + gap)",
      ...results.flatMap(runLines),
    ];
    report('background playback', lines);
    await writeFile(testInfo.outputPath('background_playback.txt'), lines.join('\n') + '\n');
    // Every arrival, for a closer look.
    const arrivals = testInfo.outputPath('background_playback_arrivals.json');
    await writeFile(
      arrivals,
      JSON.stringify(
        results.map((r) => ({ ...r, arrivals: Object.fromEntries(r.arrivals) })),
        null,
        1,
      ),
    );
    console.log(`figures: ${testInfo.outputPath('background_playback.txt')}`);
    console.log(`every arrival: ${arrivals}`);
  } finally {
    await Promise.all(runs.map((r) => r.close()));
    await Promise.all(backends.map((b) => b.stop()));
    await Promise.all(sims.map((s) => s.stop()));
  }
});
