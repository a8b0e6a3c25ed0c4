// The page's own road through big plans, in the browser host: for plans of 500, 2,000 and
// 10,000 cues with 5 commands each, from the operator's click to the frame that shows the result
// (open from the recent list → rows; "+ Add Cue" → footer; a cue saved from the cue editor → its
// row; Save → the unsaved mark gone), and beside each the same bridge call from a plain client
// in this process (Node's fetch with the Accept-Encoding the page sent, the body stringified and
// the reply parsed as the page's bridge client does). Also the page's own share: the click-to-
// frame time less the time its bridge requests were on the wire (Resource Timing), which leaves
// the page's JSON work, the adopt and the render.
//
//   npx playwright test -c bench/playwright.config.ts plan_path      # CUES=500,2000,10000 REPEATS=5
//
// The figures go to standard output and to plan_path.json in the test's output folder.
//
// The second test does the same for the desktop window under Xvfb (WINDOW_CUES=2000): open from
// the recent list and "+ Add Cue", clicked with XTest where Chromium lays the elements out at the
// window's 1600 x 1000; no script of ours runs in that page, so `bench/page/xwatch.py` reads the
// screen until the row's or the footer's pixels change. Its bridge is the webview's message
// channel, not HTTP, so there is no plain client beside it: the browser host's figures of the
// same run stand beside it instead.
//
//   npx playwright test -c bench/playwright.config.ts plan_path -g window
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import type { Backend } from '../../e2e/fixtures';
import {
  bridgeCall,
  lineMatching,
  makePlan,
  nowUs,
  openPage,
  percentile,
  privateFolders,
  report,
  run,
  simInputs,
  startXvfb,
  stopChild,
  test,
  webkitOnXvfb,
  which,
  writeFigures,
} from './page_bench';

const here = dirname(fileURLToPath(import.meta.url));
const binary = process.env.CUVELO_BINARY ?? resolve(here, '../../build/cuvelo');
const WINDOW_CUES = Number(process.env.WINDOW_CUES ?? 2000);

const SIZES = (process.env.CUES ?? '500,2000,10000').split(',').map(Number);
const REPEATS = Number(process.env.REPEATS ?? 5);
const PER_CUE = 5;

type Condition =
  | { kind: 'rows' }
  | { kind: 'textChanged'; selector: string; from: string }
  | { kind: 'textIs'; selector: string; text: string }
  | { kind: 'gone'; selector: string };

interface PageTiming {
  /** Click (its event's timeStamp) to the first frame after the condition held. */
  totalMs: number;
  /** Time the page's /bridge/call requests were in flight (their union), within the same span. */
  callMs: number;
  encodedBytes: number;
  decodedBytes: number;
}

interface Probe {
  click: number;
  /** performance.now() of every /bridge/call the page made. */
  calls: number[];
  pending?: Promise<{ dom: number; frame: number }>;
}

/**
 * Installed before the page's own scripts: the time of every click, and a watcher that answers
 * when a condition first holds in the document (checked on every mutation) and the animation
 * frame after it. Nothing of this reaches the UI's code.
 */
function installProbe() {
  const w = window as unknown as { __plan: Probe; __watch: (c: Condition) => void };
  w.__plan = { click: NaN, calls: [] };
  addEventListener('click', (e) => (w.__plan.click = e.timeStamp), true);
  // When each bridge call started, so that the figures wait for the Resource Timing entry of
  // every call made before the frame (one still running then counts up to the frame).
  const pageFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = input instanceof Request ? input.url : String(input);
    if (url.endsWith('/bridge/call')) w.__plan.calls.push(performance.now());
    return pageFetch(input, init);
  };
  performance.setResourceTimingBufferSize(100_000);
  const holds = (c: Condition): boolean => {
    switch (c.kind) {
      case 'rows':
        return document.querySelector('tr[data-testid="cue-row"]') !== null;
      case 'textChanged': {
        const el = document.querySelector(c.selector);
        return el !== null && el.textContent !== c.from;
      }
      case 'textIs':
        return document.querySelector(c.selector)?.textContent === c.text;
      case 'gone':
        return document.querySelector(c.selector) === null;
    }
  };
  w.__watch = (c: Condition) => {
    w.__plan.click = NaN;
    performance.clearResourceTimings();
    w.__plan.pending = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (!holds(c)) return;
        observer.disconnect();
        const dom = performance.now();
        requestAnimationFrame(() => resolve({ dom, frame: performance.now() }));
      });
      observer.observe(document, {
        subtree: true,
        childList: true,
        characterData: true,
        attributes: true,
      });
    });
  };
}

/** Arms the watcher, does `act` (a click) and answers the page's figures for it. */
async function timed(page: Page, condition: Condition, act: () => Promise<void>) {
  await page.evaluate(
    (c) => (window as unknown as { __watch: (c: Condition) => void }).__watch(c),
    condition,
  );
  await act();
  return page.evaluate(async (): Promise<PageTiming> => {
    const probe = (window as unknown as { __plan: Probe }).__plan;
    const { frame } = await probe.pending!;
    const start = probe.click;
    // A request shows up here once it has ended, and one still running at the frame (Save's,
    // whose event can beat its reply) counts up to the frame: wait for all of them to show.
    const made = probe.calls.filter((t) => t >= start && t <= frame).length;
    const started = () =>
      performance
        .getEntriesByType('resource')
        .filter((e): e is PerformanceResourceTiming => e.name.endsWith('/bridge/call'))
        .filter((e) => e.startTime >= start && e.startTime <= frame);
    for (let waited = 0; started().length < made && waited < 60_000; waited += 20) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const calls = started().sort((a, b) => a.startTime - b.startTime);
    let callMs = 0;
    let reach = start;
    let encodedBytes = 0;
    let decodedBytes = 0;
    for (const e of calls) {
      const from = Math.max(reach, e.startTime);
      const to = Math.min(frame, e.responseEnd);
      if (to > from) callMs += to - from;
      reach = Math.max(reach, to);
      encodedBytes = Math.max(encodedBytes, e.encodedBodySize);
      decodedBytes = Math.max(decodedBytes, e.decodedBodySize);
    }
    return { totalMs: frame - start, callMs, encodedBytes, decodedBytes };
  });
}

/** One bridge call as a plain client makes it; answers the result and the time taken in ms. */
async function plainCall(
  backend: Backend,
  acceptEncoding: string,
  name: string,
  args: unknown[],
): Promise<{ ms: number; result: unknown; bytes: number }> {
  const start = nowUs();
  const res = await fetch(`${backend.origin}/bridge/call`, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${backend.token}`,
      'Content-Type': 'application/json',
      'Accept-Encoding': acceptEncoding,
    },
    body: JSON.stringify({ name, args }),
  });
  const text = await res.text();
  const reply = JSON.parse(text) as { ok: boolean; result?: unknown; error?: string };
  const ms = (nowUs() - start) / 1000;
  if (!reply.ok) throw new Error(`${name}: ${reply.error}`);
  return { ms, result: reply.result, bytes: text.length };
}

interface Row {
  cues: number;
  operation: string;
  plainCall: string;
  page: PageTiming[];
  plain: number[];
}

const p50 = (values: number[]) => percentile(values, 50);
const ms = (v: number) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : '-');

function table(rows: Row[]): string[] {
  const lines = [
    '| cues | operation (page) | page p50 | of it bridge requests | page own | plain client | plain p50 | page / plain | reply on the wire / decoded |',
    '|---|---|---|---|---|---|---|---|---|',
  ];
  for (const r of rows) {
    const total = p50(r.page.map((t) => t.totalMs));
    const call = p50(r.page.map((t) => t.callMs));
    const own = p50(r.page.map((t) => t.totalMs - t.callMs));
    const plain = p50(r.plain);
    const last = r.page.at(-1);
    const bytes = last
      ? `${(last.encodedBytes / 1e6).toFixed(2)} / ${(last.decodedBytes / 1e6).toFixed(2)} MB`
      : '-';
    lines.push(
      `| ${r.cues} | ${r.operation} | ${ms(total)} | ${ms(call)} | ${ms(own)} | ${r.plainCall} | ${ms(plain)} | ${(total / plain).toFixed(1)}x | ${bytes} |`,
    );
  }
  return lines;
}

test('plan path: open, add, edit and save big plans in the page', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(3_600_000);
  await page.addInitScript(installProbe);
  // The Accept-Encoding the page's own bridge requests carry, for the plain client to send.
  let acceptEncoding = '';
  page.on('request', (request) => {
    if (request.url().endsWith('/bridge/call') && !acceptEncoding) {
      void request.allHeaders().then((h) => (acceptEncoding ||= h['accept-encoding'] ?? ''));
    }
  });
  await openPage(page, backend);
  const inputs = await simInputs(vmixSim);
  const rows: Row[] = [];

  for (const cues of SIZES) {
    const file = `Bench ${cues}.cuvelo`;
    const path = join(backend.documents, file);
    await bridgeCall(backend, 'SavePlanToPath', [makePlan(inputs, cues, PER_CUE), path]);

    // Plain client: LoadPlanFromPath, which also puts the file on the recent list.
    const open: Row = {
      cues,
      operation: 'open from recent -> rows',
      plainCall: 'LoadPlanFromPath',
      page: [],
      plain: [],
    };
    let plan: { cues: { id: string; beitrag: string }[] } = { cues: [] };
    for (let i = 0; i < REPEATS; i++) {
      const call = await plainCall(backend, acceptEncoding, 'LoadPlanFromPath', [path]);
      open.plain.push(call.ms);
      plan = call.result as typeof plan;
    }

    // The page, fresh: the welcome screen's recent entry, then closed again for the next round.
    await openPage(page, backend);
    const recent = page.getByTestId('welcome-recent').filter({ hasText: file });
    for (let i = 0; i < REPEATS; i++) {
      await recent.waitFor();
      open.page.push(await timed(page, { kind: 'rows' }, () => recent.click()));
      await page.getByTestId('add-cue').waitFor();
      if (i < REPEATS - 1) {
        await page.getByTestId('close-plan').click();
        await page.getByTestId('welcome-screen').waitFor();
      }
    }
    rows.push(open);

    // "+ Add Cue": the footer's total grows by the new cue's five minutes.
    const add: Row = {
      cues,
      operation: '+ Add Cue -> footer',
      plainCall: 'AddCue',
      page: [],
      plain: [],
    };
    const footer = page.getByTestId('total-duration');
    for (let i = 0; i < REPEATS; i++) {
      const from = (await footer.textContent()) ?? '';
      add.page.push(
        await timed(
          page,
          { kind: 'textChanged', selector: '[data-testid="total-duration"]', from },
          () => page.getByTestId('add-cue').click(),
        ),
      );
      await page.waitForTimeout(200);
    }
    for (let i = 0; i < REPEATS; i++) {
      const cue = { ...plan.cues[0], id: `cue_plain_${i}`, live_grafik: `Plain ${i}` };
      const call = await plainCall(backend, acceptEncoding, 'AddCue', [plan, cue]);
      add.plain.push(call.ms);
      plan = call.result as typeof plan;
    }
    rows.push(add);

    // The cue editor's save of the first cue, then Save (the edit left the plan unsaved).
    const edit: Row = {
      cues,
      operation: 'cue editor save -> row',
      plainCall: 'UpdateCue',
      page: [],
      plain: [],
    };
    const save: Row = {
      cues,
      operation: 'Save -> unsaved mark gone',
      plainCall: 'QuickSave + HasUnsavedChanges',
      page: [],
      plain: [],
    };
    const editor = page.getByTestId('cue-editor');
    for (let i = 0; i < REPEATS; i++) {
      const text = `Edited ${cues} ${i}`;
      await page.locator('tr[data-cue-id="cue_1"] td.tl-grafik').click();
      await editor.getByTestId('ce-tab-basic').click();
      await editor.getByTestId('ce-beitrag').fill(text);
      edit.page.push(
        await timed(
          page,
          { kind: 'textIs', selector: 'tr[data-cue-id="cue_1"] .tl-beitrag', text },
          () => editor.getByTestId('ce-save').click(),
        ),
      );
      await editor.waitFor({ state: 'detached' });
      await page.getByTestId('modified-dot').waitFor();
      save.page.push(
        await timed(page, { kind: 'gone', selector: '[data-testid="modified-dot"]' }, () =>
          page.getByTestId('save-plan').click(),
        ),
      );
      await page.waitForTimeout(200);
    }
    for (let i = 0; i < REPEATS; i++) {
      const first = { ...plan.cues[0]!, beitrag: `Plain ${i}` };
      const call = await plainCall(backend, acceptEncoding, 'UpdateCue', [plan, first.id, first]);
      edit.plain.push(call.ms);
      plan = call.result as typeof plan;
      const start = nowUs();
      await plainCall(backend, acceptEncoding, 'QuickSave', [plan]);
      await plainCall(backend, acceptEncoding, 'HasUnsavedChanges', []);
      save.plain.push((nowUs() - start) / 1000);
    }
    rows.push(edit, save);
    report(`plan path, ${cues} cues`, table(rows.filter((r) => r.cues === cues)));
  }

  const lines = [
    `plans of ${SIZES.join(' / ')} cues x ${PER_CUE} commands, ${REPEATS} rounds each;` +
      ` plain client with Accept-Encoding "${acceptEncoding}"`,
    ...table(rows),
  ];
  report('plan path', lines);
  const out = testInfo.outputPath('plan_path.json');
  await writeFigures(out, [JSON.stringify({ acceptEncoding, repeats: REPEATS, rows }, null, 1)]);
  await writeFigures(testInfo.outputPath('plan_path.txt'), lines);
  console.log(`figures: ${out}`);
});

// --- the desktop window ----------------------------------------------------------------------

type Box = { x: number; y: number; width: number; height: number };

async function boxOf(page: Page, selector: string): Promise<Box> {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error(`${selector} is not on screen`);
  return box;
}

test('plan path: the desktop window under Xvfb', async ({ page, backend, vmixSim }, testInfo) => {
  test.setTimeout(900_000);
  for (const program of ['Xvfb', 'xwininfo', 'python3']) {
    if (!which(program)) test.skip(true, `${program} is missing`);
  }
  const inputs = await simInputs(vmixSim);
  const plan = makePlan(inputs, WINDOW_CUES, PER_CUE);
  const file = `Window ${WINDOW_CUES}.cuvelo`;

  // Where things are: the browser host's page at the window's size, on the same plan.
  const browserPath = join(backend.documents, file);
  await bridgeCall(backend, 'SavePlanToPath', [plan, browserPath]);
  await bridgeCall(backend, 'LoadPlanFromPath', [browserPath]);
  await openPage(page, backend);
  const recentBox = await boxOf(page, '[data-testid="welcome-recent"]');
  await page.getByTestId('welcome-recent').first().click();
  await page.getByTestId('add-cue').waitFor();
  const rowBox = await boxOf(page, 'tr[data-cue-id="cue_1"] td.tl-grafik');
  const addBox = await boxOf(page, '[data-testid="add-cue"]');
  const footerBox = await boxOf(page, '[data-testid="total-duration"]');
  const closeBox = await boxOf(page, '[data-testid="close-plan"]');

  const { root, dirs } = await privateFolders('cuvelo-bench-plan-window-');
  const config = join(dirs.XDG_DOCUMENTS_DIR, 'Cuvelo', 'config');
  await mkdir(config, { recursive: true });
  await writeFile(
    join(config, 'config.yaml'),
    `language: EN\ntheme: dark\nvmix_main:\n  ip: 127.0.0.1\n  port: ${vmixSim.httpPort}\n  enabled: true\n` +
      'thumbnail_cache_duration: 300000\nkeyboard_shortcuts_enabled: true\n',
    { mode: 0o600 },
  );
  const windowPath = join(dirs.XDG_DOCUMENTS_DIR, file);
  await bridgeCall(backend, 'SavePlanToPath', [plan, windowPath]);
  // The recent list lives under the home's Documents, not the XDG documents folder.
  const recentDir = join(dirs.HOME, 'Documents', 'Cuvelo', 'config');
  await mkdir(recentDir, { recursive: true });
  await writeFile(join(recentDir, 'recent.json'), JSON.stringify([windowPath]));

  let xvfb: ChildProcess | undefined;
  let window: ChildProcess | undefined;
  let watcher: ChildProcess | undefined;
  const lines: string[] = [];
  try {
    let display: string;
    ({ xvfb, display } = await startXvfb());
    const env = {
      ...process.env,
      ...dirs,
      ...webkitOnXvfb(display),
      CUVELO_E2E: '1',
      CUVELO_VMIX_TCP_PORT: String(vmixSim.tcpPort),
    };
    window = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'], cwd: root });
    await lineMatching(window, /UI ready \(dom-ready\)/, 60_000);
    window.stdout!.resume();
    window.stderr!.resume();
    await new Promise((r) => setTimeout(r, 3000)); // the welcome screen reads the recent list
    const info = await run('xwininfo', ['-name', 'Stagora'], env);
    const wx = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1] ?? 0);
    const wy = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1] ?? 0);

    watcher = spawn('python3', [join(here, 'xwatch.py')], {
      env,
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    const answers = createInterface({ input: watcher.stdout! })[Symbol.asyncIterator]();
    // A click at the middle of `at`; the time until the pixels inside `region` change.
    const clickUntilChanged = async (at: Box, region: Box): Promise<number> => {
      const inset = 3;
      watcher!.stdin!.write(
        `click ${Math.round(wx + at.x + at.width / 2)} ${Math.round(wy + at.y + at.height / 2)} ` +
          `${Math.round(wx + region.x + inset)} ${Math.round(wy + region.y + inset)} ` +
          `${Math.max(1, Math.round(region.width - 2 * inset))} ${Math.max(1, Math.round(region.height - 2 * inset))}\n`,
      );
      const [pressed, changed] = String((await answers.next()).value)
        .split(' ')
        .map(Number);
      return changed! < 0 ? NaN : (changed! - pressed!) / 1000;
    };

    const opens: number[] = [];
    for (let i = 0; i < REPEATS; i++) {
      opens.push(await clickUntilChanged(recentBox, rowBox));
      await new Promise((r) => setTimeout(r, 1500));
      if (i < REPEATS - 1) {
        await clickUntilChanged(closeBox, rowBox);
        await new Promise((r) => setTimeout(r, 1500));
      }
    }
    const adds: number[] = [];
    for (let i = 0; i < REPEATS; i++) {
      adds.push(await clickUntilChanged(addBox, footerBox));
      await new Promise((r) => setTimeout(r, 1500));
    }
    const missed = [...opens, ...adds].filter((v) => Number.isNaN(v)).length;
    const shown = (v: number[]) => v.map((x) => x.toFixed(0)).join(', ');
    lines.push(
      `desktop window (WebKitGTK under Xvfb), ${WINDOW_CUES} cues x ${PER_CUE} commands, ${REPEATS} rounds:`,
      `| operation (window) | p50 | rounds |`,
      `|---|---|---|`,
      `| open from recent -> first row drawn | ${ms(p50(opens))} | ${shown(opens)} ms |`,
      `| + Add Cue -> footer drawn | ${ms(p50(adds))} | ${shown(adds)} ms |`,
    );
    if (missed > 0) {
      const shot = testInfo.outputPath('plan-window.png');
      await run(
        'bash',
        ['-c', `xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '${shot}'`],
        env,
      );
      lines.push(`${missed} clicks changed nothing on screen within 30 s; screenshot: ${shot}`);
    }
    await writeFigures(testInfo.outputPath('plan_path_window.json'), [
      JSON.stringify({ cues: WINDOW_CUES, repeats: REPEATS, opens, adds }, null, 1),
    ]);
    report('plan path, desktop window', lines);
  } finally {
    watcher?.stdin?.end();
    await stopChild(watcher);
    await stopChild(window);
    await stopChild(xvfb);
    await rm(root, { recursive: true, force: true });
  }
});
