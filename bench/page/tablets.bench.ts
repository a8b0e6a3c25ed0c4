// A room full of tablets against the real program: the browser host with the UI open in headless
// Chromium (so a tablet's press becomes a "webctrl-fire" event that the UI's executor turns into
// a vMix function, the road a show takes), vmix-sim, and the web controller started with a PIN on
// 127.0.0.1 with a plan whose surface has buttons.
//
//   npx playwright test -c bench/playwright.config.ts tablets    # TABLETS=100 PRESS_SECONDS=20
//
// Two phases in one run, the same presses in both (10 a second, POST /api/fire on a kept-alive
// connection with the PIN header): first with no tablet polling, then with TABLETS simulated
// tablets, each on its own kept-alive connection, polling /api/version every 2 s and
// /api/mixer?all=1 at the page's mixer rate (the snapshot's "sampling", 200 ms by default, as
// remote/page/src/app.ts does). Figures per phase:
//   - press latency: the client's clock before the request is written to vmix-sim's "timeUs" of
//     the function's arrival (one machine, one wall clock);
//   - vMix reads per second: GET /api without a function in vmix-sim's request log (the UI's own
//     reads are in both phases; the difference is what the tablets cost vMix);
//   - the program's CPU: utime + stime from /proc/<pid>/stat over the phase, in % of one core.
// The figures go to standard output and to tablets.json in the test's output folder.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { Agent, request } from 'node:http';
import { basename, dirname } from 'node:path';
import type { Backend, VmixSim } from '../../e2e/fixtures';
import {
  bridgeCall,
  figures,
  makePlan,
  nowUs,
  openPage,
  openPlan,
  percentile,
  report,
  simInputs,
  simRequests,
  sleep,
  test,
  until,
  type SimRequest,
} from './page_bench';

const TABLETS = Number(process.env.TABLETS ?? 100);
const PRESS_SECONDS = Number(process.env.PRESS_SECONDS ?? 20);
const PRESSES_PER_SECOND = 10;
// The page's own rates (remote/page/src/app.ts: VERSION_POLL_MS, DEFAULT_SAMPLING_MS).
const VERSION_POLL_MS = 2000;
const DEFAULT_SAMPLING_MS = 200;
// Polls reach a steady spread before the presses of the loaded phase start.
const WARM_UP_MS = 3000;
const PIN = '4826';

interface Reply {
  status: number;
  body: string;
}

function send(agent: Agent, url: string, method: 'GET' | 'POST', body?: string): Promise<Reply> {
  return new Promise((resolve, reject) => {
    const headers: Record<string, string> = { 'X-Cuvelo-Pin': PIN };
    if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      headers['Content-Length'] = String(Buffer.byteLength(body));
    }
    const req = request(url, { agent, method, headers }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (c: Buffer) => chunks.push(c));
      res.on('end', () =>
        resolve({ status: res.statusCode ?? 0, body: Buffer.concat(chunks).toString('utf8') }),
      );
      res.on('error', reject);
    });
    req.setTimeout(10_000, () => req.destroy(new Error('timed out')));
    req.on('error', reject);
    req.end(body);
  });
}

// --- the program's CPU ------------------------------------------------------------------------

/** The browser host of `backend`: the process whose working folder is the backend's own root. */
function programPid(backend: Backend): number {
  const root = dirname(backend.documents);
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/cwd`) !== root) continue;
      if (basename(readlinkSync(`/proc/${entry}/exe`)).startsWith('cuvelo')) return Number(entry);
    } catch {
      // Another user's process, or one that ended meanwhile.
    }
  }
  throw new Error(`no program runs in ${root}`);
}

const CLOCK_TICKS = (() => {
  try {
    return Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;
  } catch {
    return 100;
  }
})();

/** utime + stime of `pid` in seconds. */
function cpuSeconds(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The name in parentheses may hold spaces; fields 14 and 15 follow the last ')'.
  const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(rest[11]) + Number(rest[12])) / CLOCK_TICKS;
}

// --- the load -----------------------------------------------------------------------------------

interface Press {
  buttonId: string;
  sentUs: number;
  status?: number;
}

/** PRESSES_PER_SECOND presses for PRESS_SECONDS, each on its schedule, the buttons in turn. */
async function pressFor(base: string, buttons: string[]): Promise<Press[]> {
  const agent = new Agent({ keepAlive: true, maxSockets: 2 });
  const presses: Press[] = [];
  const pending: Promise<void>[] = [];
  const count = PRESS_SECONDS * PRESSES_PER_SECOND;
  const start = performance.now();
  for (let i = 0; i < count; i++) {
    const due = start + (i * 1000) / PRESSES_PER_SECOND;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    const press: Press = { buttonId: buttons[i % buttons.length]!, sentUs: nowUs() };
    presses.push(press);
    pending.push(
      send(agent, `${base}/api/fire`, 'POST', JSON.stringify({ buttonId: press.buttonId })).then(
        (r) => void (press.status = r.status),
        () => void (press.status = 0),
      ),
    );
  }
  await Promise.all(pending);
  agent.destroy();
  return presses;
}

interface Polls {
  mixerMs: number[];
  versionMs: number[];
  failed: number;
  stop(): Promise<void>;
}

/** `count` tablets, each with its own kept-alive connection, polling as the page does. */
function startTablets(base: string, count: number, samplingMs: number): Polls {
  const polls: Polls = { mixerMs: [], versionMs: [], failed: 0, stop: async () => {} };
  const timers: NodeJS.Timeout[] = [];
  const agents: Agent[] = [];
  const inFlight = new Set<Promise<void>>();
  const poll = (agent: Agent, path: string, into: number[]) => {
    const start = performance.now();
    const run = send(agent, `${base}${path}`, 'GET')
      .then((r) => {
        if (r.status === 200) into.push(performance.now() - start);
        else polls.failed++;
      })
      .catch(() => void polls.failed++)
      .finally(() => inFlight.delete(run));
    inFlight.add(run);
  };
  for (let t = 0; t < count; t++) {
    const agent = new Agent({ keepAlive: true, maxSockets: 1 });
    agents.push(agent);
    // Tablets switched on at different moments: spread over one period of each poll.
    timers.push(
      setTimeout(
        () => {
          poll(agent, '/api/mixer?all=1', polls.mixerMs);
          timers.push(
            setInterval(() => poll(agent, '/api/mixer?all=1', polls.mixerMs), samplingMs),
          );
        },
        (t * samplingMs) / count,
      ),
      setTimeout(
        () => {
          poll(agent, '/api/version', polls.versionMs);
          timers.push(
            setInterval(() => poll(agent, '/api/version', polls.versionMs), VERSION_POLL_MS),
          );
        },
        (t * VERSION_POLL_MS) / count,
      ),
    );
  }
  polls.stop = async () => {
    for (const timer of timers) clearInterval(timer);
    await Promise.all([...inFlight]);
    for (const agent of agents) agent.destroy();
  };
  return polls;
}

// --- the figures --------------------------------------------------------------------------------

const isFunction = (r: SimRequest) => r.function === 'Cut';
// A read of vMix's state: GET /api with no function (the XML document).
const isRead = (r: SimRequest) =>
  r.method === 'GET' && /^\/api\/?(\?|$)/.test(r.path) && !r.function;

/**
 * Each press's latency: the presses went out in order and the UI sends their functions in order,
 * so the n-th Cut that arrived after a press was sent belongs to the n-th press.
 */
function latencies(presses: Press[], log: SimRequest[]): { ms: number[]; missed: number } {
  const cuts = log
    .filter(isFunction)
    .filter((r) => r.timeUs >= presses[0]!.sentUs)
    .sort((a, b) => a.timeUs - b.timeUs);
  const ms: number[] = [];
  let next = 0;
  let missed = 0;
  for (const press of presses) {
    while (next < cuts.length && cuts[next]!.timeUs < press.sentUs) next++;
    if (next >= cuts.length) {
      missed++;
      continue;
    }
    ms.push((cuts[next]!.timeUs - press.sentUs) / 1000);
    next++;
  }
  return { ms, missed };
}

interface Phase {
  name: string;
  presses: Press[];
  fromUs: number;
  toUs: number;
  cpuSeconds: number;
  polls?: Polls;
}

function summarise(phase: Phase, log: SimRequest[]) {
  const seconds = (phase.toUs - phase.fromUs) / 1e6;
  const { ms, missed } = latencies(phase.presses, log);
  const reads = log.filter((r) => isRead(r) && r.timeUs >= phase.fromUs && r.timeUs < phase.toUs);
  const refused = phase.presses.filter((p) => p.status !== 200).length;
  return {
    name: phase.name,
    seconds,
    presses: phase.presses.length,
    pressesRefused: refused,
    pressesMissed: missed,
    pressMs: ms,
    pressP50Ms: percentile(ms, 50),
    pressP99Ms: percentile(ms, 99),
    vmixReadsPerSecond: reads.length / seconds,
    // The UI's own reads and the mixer's may differ in their query: which read came how often.
    vmixReadsByPath: Object.fromEntries(
      [...new Set(reads.map((r) => r.path))].map((path) => [
        path,
        reads.filter((r) => r.path === path).length,
      ]),
    ),
    cpuPercentOfOneCore: (100 * phase.cpuSeconds) / seconds,
    mixerPolls: phase.polls?.mixerMs.length ?? 0,
    mixerPollP50Ms: phase.polls ? percentile(phase.polls.mixerMs, 50) : NaN,
    mixerPollP99Ms: phase.polls ? percentile(phase.polls.mixerMs, 99) : NaN,
    versionPolls: phase.polls?.versionMs.length ?? 0,
    versionPollP99Ms: phase.polls ? percentile(phase.polls.versionMs, 99) : NaN,
    pollsFailed: phase.polls?.failed ?? 0,
  };
}

/** The fire buttons of the Cues page of the surface the UI sent, once it is there. */
async function surfaceButtons(base: string): Promise<string[]> {
  const agent = new Agent({ keepAlive: false });
  return until('the surface with fire buttons', 30_000, async () => {
    const r = await send(agent, `${base}/api/surface`, 'GET');
    if (r.status !== 200) return undefined;
    const { surface } = JSON.parse(r.body) as {
      surface: {
        pages: Array<{ id: string; buttons: Array<{ type: string; id: string }> }>;
      } | null;
    };
    // The plan's own buttons (each a Cut); the other pages hold replay, category and mixer keys.
    const ids = (surface?.pages ?? [])
      .filter((p) => p.id === 'cues')
      .flatMap((p) => p.buttons)
      .filter((b) => b.type === 'fire')
      .map((b) => b.id);
    return ids.length > 0 ? ids : undefined;
  });
}

async function startController(backend: Backend, sim: VmixSim): Promise<string> {
  const config = (await bridgeCall(backend, 'LoadConfig', [])) as Record<string, unknown>;
  await bridgeCall(backend, 'SaveConfig', [{ ...config, web_controller_pin: PIN }]);
  const inputs = await simInputs(sim);
  // Four cues of one Cut each: four buttons on the tablets' Cues page.
  await openPlan(backend, makePlan(inputs.slice(1, 5), 4, 1), 'Tablets');
  await bridgeCall(backend, 'StartWebController', []);
  const status = (await bridgeCall(backend, 'GetWebControllerStatus', [])) as {
    running: boolean;
    port: number;
  };
  if (!status.running) throw new Error('the web controller did not start');
  return `http://127.0.0.1:${status.port}`;
}

test('tablets: polling tablets beside presses, browser host', async ({
  page,
  backend,
  vmixSim,
}, testInfo) => {
  test.setTimeout(120_000 + 3 * PRESS_SECONDS * 1000);
  await openPage(page, backend);
  const base = await startController(backend, vmixSim);
  const buttons = await surfaceButtons(base);
  const pid = programPid(backend);

  // The mixer rate the page would use: the snapshot's own "sampling".
  const first = await send(new Agent(), `${base}/api/mixer?all=1`, 'GET');
  const sampling =
    first.status === 200
      ? Number((JSON.parse(first.body) as { sampling?: number }).sampling) || DEFAULT_SAMPLING_MS
      : DEFAULT_SAMPLING_MS;

  const phase = async (name: string, polls?: Polls): Promise<Phase> => {
    const cpu = cpuSeconds(pid);
    const fromUs = nowUs();
    const presses = await pressFor(base, buttons);
    const toUs = nowUs();
    return { name, presses, fromUs, toUs, cpuSeconds: cpuSeconds(pid) - cpu, polls };
  };

  const quiet = await phase('no tablets polling');
  const polls = startTablets(base, TABLETS, sampling);
  await sleep(WARM_UP_MS);
  const loaded = await phase(`${TABLETS} tablets polling`, polls);
  await polls.stop();
  await sleep(1000); // the last presses' functions reach vmix-sim
  const log = await simRequests(vmixSim);

  const results = [summarise(quiet, log), summarise(loaded, log)];
  const [q, l] = results as [ReturnType<typeof summarise>, ReturnType<typeof summarise>];
  const lines = [
    `${PRESSES_PER_SECOND} presses/s for ${PRESS_SECONDS} s per phase, mixer polls every ` +
      `${sampling} ms, version polls every ${VERSION_POLL_MS} ms, ${buttons.length} buttons`,
    '',
    'phase                      press p50   press p99   vMix reads/s   CPU % of a core',
    ...results.map(
      (r) =>
        `${r.name.padEnd(24)} ${r.pressP50Ms.toFixed(2).padStart(8)} ms ` +
        `${r.pressP99Ms.toFixed(2).padStart(8)} ms ${r.vmixReadsPerSecond.toFixed(2).padStart(12)}` +
        `   ${r.cpuPercentOfOneCore.toFixed(1).padStart(12)}`,
    ),
    '',
    `ratio loaded/quiet: press p50 ${(l.pressP50Ms / q.pressP50Ms).toFixed(2)}x, ` +
      `p99 ${(l.pressP99Ms / q.pressP99Ms).toFixed(2)}x; vMix reads the tablets add ` +
      `${(l.vmixReadsPerSecond - q.vmixReadsPerSecond).toFixed(2)}/s (goal: <= 5/s in all)`,
    ...results.map(
      (r) =>
        `vMix reads by path, ${r.name}: ` +
        Object.entries(r.vmixReadsByPath)
          .map(([path, n]) => `${path} ${n}`)
          .join(', '),
    ),
    figures('press -> vmix-sim, no tablets', q.pressMs),
    figures(`press -> vmix-sim, ${TABLETS} tablets`, l.pressMs),
    figures('GET /api/mixer?all=1 round trip (with warm-up)', polls.mixerMs),
    figures('GET /api/version round trip (with warm-up)', polls.versionMs),
    ...results
      .filter((r) => r.pressesRefused + r.pressesMissed + r.pollsFailed > 0)
      .map(
        (r) =>
          `${r.name}: ${r.pressesRefused} presses not answered 200, ${r.pressesMissed} not ` +
          `reaching vmix-sim, ${r.pollsFailed} polls failed`,
      ),
  ];
  report(`tablets, browser host, ${TABLETS} tablets`, lines);
  await writeFile(
    testInfo.outputPath('tablets.json'),
    JSON.stringify(
      {
        tablets: TABLETS,
        pressSeconds: PRESS_SECONDS,
        pressesPerSecond: PRESSES_PER_SECOND,
        mixerPollMs: sampling,
        versionPollMs: VERSION_POLL_MS,
        phases: results.map(({ pressMs: _, ...rest }) => rest),
      },
      null,
      2,
    ) + '\n',
  );
  await testInfo.attach('tablets.txt', { body: lines.join('\n') });

  // Sanity only: the presses went through, so the figures above measure something.
  for (const r of results) {
    if (r.pressMs.length < r.presses / 2)
      throw new Error(`${r.name}: only ${r.pressMs.length} of ${r.presses} presses reached vMix`);
  }
});
