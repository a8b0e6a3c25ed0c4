// The tablet page in Chromium at phone and tablet size, served with a small stand-in of the web
// controller's routes (loopback, free port) that records what the page sends.
import { expect, test, type Page, type TestInfo } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const pageFile = resolve(
  dirname(fileURLToPath(import.meta.url)),
  '../../remote/page/dist/index.html',
);
const PIN = '4711';
const TOKEN = 'e2e-token';

// A thumbnail as the surface carries it: a data URL (a 2×2 grey PNG).
const THUMB =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNkYPjPwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==';

const cues = Array.from({ length: 10 }, (_, i) => ({
  type: 'fire',
  id: `b${i + 1}`,
  label: `Cam ${i + 1}`,
  sub: i % 2 ? 'Close-up' : 'Wide',
  color: ['#1e40af', '#059669', '#dc2626', '#7c3aed'][i % 4],
  thumb: i < 2 ? THUMB : null,
  key: `k${i + 1}`,
  ...(i === 0 ? { alt: true } : {}),
}));

const surface = {
  planName: 'Evening Show',
  i18n: { waiting: 'Waiting for surface — press "Sync" in Cuvelo.', on: 'ON', off: 'OFF' },
  pages: [
    { id: 'cues', name: 'Cues', size: 'l', buttons: cues },
    {
      id: 'ctrl',
      name: 'CTRL',
      type: 'mixer',
      size: 'l',
      buttons: [{ type: 'fader', id: 'b20', toggleId: 'b21', label: 'Mics', value: 80 }],
      mixer: { buses: 'used', inputs: true, groups: [{ id: 'b20', keys: ['k1'] }] },
    },
    {
      id: 'cat',
      name: 'CAT',
      size: 'l',
      buttons: [
        { type: 'fire', id: 'b30', label: '🗂 All', color: '#6b7280' },
        { type: 'fire', id: 'b31', label: '🗂 Red', color: '#dc2626' },
      ],
    },
  ],
};

const mixer = {
  ok: true,
  program: 1,
  preview: 2,
  overlays: [{ number: 1, input: 0, preview: false }],
  sources: cues.map((c, i) => ({ number: i + 1, title: c.label, type: 'Capture', key: c.key })),
  master: { id: 'Master', name: 'Master', volume: 50, muted: false, m1: 0.4, m2: 0.35, used: true },
  buses: [{ id: 'BusA', name: 'Bus A', volume: 70, muted: false, m1: 0.2, m2: 0.2, used: true }],
  inputs: [
    {
      id: 'Input:1',
      name: 'Cam 1',
      number: 1,
      key: 'k1',
      volume: 84,
      muted: false,
      m1: 0.6,
      m2: 0.5,
      used: false,
    },
    {
      id: 'Input:2',
      name: 'Cam 2',
      number: 2,
      key: 'k2',
      volume: 60,
      muted: true,
      m1: 0,
      m2: 0,
      used: false,
    },
  ],
  outputs: [
    { type: 'output', number: 1, source: 'Output' },
    { type: 'output', number: 2, source: 'Preview' },
    { type: 'fullscreen', number: 1, source: 'Input 3' },
  ],
  transport: {
    recording: true,
    streaming: false,
    external: false,
    multicorder: false,
    fullscreen: false,
  },
  fetched: 0,
  sampling: 200,
};

interface Posted {
  path: string;
  body: unknown;
}

async function startServer(): Promise<{
  server: Server;
  base: string;
  posted: Posted[];
  paths: string[];
}> {
  const html = readFileSync(pageFile);
  const posted: Posted[] = [];
  const paths: string[] = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    paths.push(url.pathname);
    let raw = '';
    req.on('data', (c: Buffer) => (raw += c.toString()));
    req.on('end', () => {
      const body = raw ? (JSON.parse(raw) as Record<string, unknown>) : undefined;
      if (req.method === 'POST') posted.push({ path: url.pathname, body });
      const json = (status: number, v: unknown, headers: Record<string, string> = {}) => {
        res.writeHead(status, { 'Content-Type': 'application/json', ...headers });
        res.end(JSON.stringify(v) + '\n');
      };
      const authed = (req.headers.cookie ?? '').includes(`cuvelo_webctrl=${TOKEN}`);
      if (url.pathname === '/') {
        res.writeHead(200, {
          'Content-Type': 'text/html; charset=utf-8',
          'Cache-Control': 'no-store',
        });
        return res.end(html);
      }
      if (url.pathname === '/api/version') return json(200, { version: 1 });
      if (url.pathname === '/api/auth') {
        if (body?.pin !== PIN) return json(401, { ok: false });
        return json(
          200,
          { ok: true },
          { 'Set-Cookie': `cuvelo_webctrl=${TOKEN}; Path=/; Max-Age=43200; SameSite=Lax` },
        );
      }
      if (!authed) {
        res.writeHead(401, { 'Content-Type': 'text/plain; charset=utf-8' });
        return res.end('unauthorized\n');
      }
      if (url.pathname === '/api/surface') return json(200, { version: 1, surface });
      if (url.pathname === '/api/mixer') return json(200, mixer);
      return json(200, { ok: true });
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return { server, base: `http://127.0.0.1:${port}`, posted, paths };
}

async function shot(page: Page, testInfo: TestInfo, name: string) {
  const path = testInfo.outputPath(`${name}.png`);
  await page.screenshot({ path });
  await testInfo.attach(`${name}.png`, { path, contentType: 'image/png' });
}

// Every visible control the operator taps is at least 44 px in both directions.
async function expectTouchTargets(page: Page) {
  const small = await page.evaluate(() =>
    Array.from(document.querySelectorAll('button, select, input'))
      .map((el) => ({ el, r: el.getBoundingClientRect() }))
      .filter(({ r }) => r.width > 0 && r.height > 0)
      .filter(({ el, r }) => {
        const vertical = el.classList.contains('vslider');
        return vertical ? r.width < 44 : r.height < 44 || (el.tagName !== 'INPUT' && r.width < 44);
      })
      .map(({ el, r }) => `${el.className || el.tagName} ${r.width}x${r.height}`),
  );
  expect(small).toEqual([]);
}

const devices = [
  { name: 'phone', viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true },
  { name: 'tablet', viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: false },
];

for (const device of devices) {
  test.describe(`tablet page on a ${device.name}`, () => {
    test.use({ viewport: device.viewport, hasTouch: device.hasTouch, isMobile: device.isMobile });
    let srv: Awaited<ReturnType<typeof startServer>>;
    test.beforeEach(async () => {
      srv = await startServer();
    });
    test.afterEach(async () => {
      await new Promise((done) => srv.server.close(done));
    });

    test('PIN, paginated buttons with tally, a press, the action sheet and the mixer', async ({
      page,
    }, testInfo) => {
      await page.goto(srv.base + '/');
      const pin = page.locator('.pin');
      await expect(pin).toBeVisible();
      await expect(pin.locator('h2')).toHaveText('🔒 PIN erforderlich / PIN required');
      await shot(page, testInfo, `${device.name}-pin`);

      await page.locator('.pininput').fill('1234');
      await page.getByRole('button', { name: 'OK' }).click();
      await expect(page.locator('.pinerr')).toHaveText('Falsche PIN / Wrong PIN');
      await page.locator('.pininput').fill(PIN);
      await page.locator('.pininput').press('Enter');
      await expect(pin).toBeHidden();
      await expect(page.locator('.title')).toHaveText('Evening Show');

      // The ten cues are split so that no view page scrolls vertically.
      const tabs = page.locator('.tab');
      const names = await tabs.allTextContents();
      expect(names.slice(-2)).toEqual(['CTRL', 'CAT']);
      const cuePages = names.slice(0, -2);
      if (cuePages.length > 1) {
        expect(cuePages).toEqual(cuePages.map((_, i) => `Cues ${i + 1}`));
      } else {
        expect(cuePages).toEqual(['Cues']);
      }
      const main = page.locator('.main');
      expect(await main.evaluate((m) => m.scrollHeight <= m.clientHeight + 1)).toBe(true);

      // Tally: input 1 is on program, input 2 on preview.
      await expect(page.locator('.fire.t-pgm .badge')).toHaveText('PGM');
      if (await page.locator('.fire', { hasText: 'Cam 2' }).isVisible()) {
        await expect(page.locator('.fire', { hasText: 'Cam 2' })).toHaveClass(/t-pvw/);
      }
      await expectTouchTargets(page);
      await shot(page, testInfo, `${device.name}-buttons`);

      await page.locator('.fire', { hasText: 'Cam 2' }).first().tap();
      await expect
        .poll(() => srv.posted.filter((p) => p.path === '/api/fire').map((p) => p.body))
        .toEqual([{ buttonId: 'b2', version: 1 }]);

      // Right click on the cue with alternatives opens the sheet; Restart sends its alt.
      await page.locator('.fire', { hasText: 'Cam 1' }).first().click({ button: 'right' });
      await expect(page.locator('.sheettitle')).toHaveText('Cam 1 — Wide');
      await shot(page, testInfo, `${device.name}-sheet`);
      await page.getByRole('button', { name: '🔄 Restart' }).click();
      await expect(page.locator('.sheet')).toBeHidden();
      await expect
        .poll(() => srv.posted.filter((p) => p.path === '/api/fire').map((p) => p.body))
        .toContainEqual({ buttonId: 'b1', alt: 'restart', version: 1 });

      // Mixer: drag the master fader up; the page asks to set its volume.
      await page.getByRole('button', { name: 'CTRL' }).click();
      const master = page.locator('.strip[data-id="Master"] .vslider');
      await expect(master).toHaveValue('50');
      await expect(page.locator('.strip .sname')).toHaveText([
        'Master',
        'Bus A',
        'Mics',
        'Cam 1',
        'Cam 2',
      ]);
      const box = (await master.boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.2, { steps: 8 });
      await page.mouse.move(box.x + box.width / 2, box.y + 2, { steps: 4 });
      await page.mouse.up();
      await expect
        .poll(() =>
          srv.posted
            .filter((p) => p.path === '/api/mixer/set')
            .map((p) => p.body)
            .at(-1),
        )
        .toEqual({ target: 'Master', volume: 100 });
      await page.locator('.strip[data-id="Input:1"] .mute').click();
      await page.getByRole('button', { name: 'REC' }).click();
      await expect
        .poll(() => srv.posted.map((p) => p.body))
        .toEqual(
          expect.arrayContaining([
            { target: 'Input:1', muted: true },
            { fn: 'StopRecording', params: {} },
          ]),
        );
      await expect(page.locator('.outsel select').first()).toBeDisabled();
      await expectTouchTargets(page);
      await shot(page, testInfo, `${device.name}-mixer`);

      // Turning the device lays the cues out again after the resize settles.
      await page.getByRole('button', { name: 'CTRL' }).click();
      const { width, height } = device.viewport;
      await page.setViewportSize({ width: height, height: width });
      // On the phone the landscape height holds fewer rows: more view pages. The tablet's
      // cues still fit on one.
      if (device.name === 'phone')
        await expect.poll(() => tabs.count()).toBeGreaterThan(names.length);
      else await page.waitForTimeout(500);
      // The active index is kept (not the page it showed).
      await expect(tabs.nth(names.indexOf('CTRL'))).toHaveClass(/active/);
      const turned = await tabs.allTextContents();
      if (device.name === 'tablet') expect(turned).toEqual(['Cues', 'CTRL', 'CAT']);
      for (let i = 0; i < turned.length - 2; i++) {
        await tabs.nth(i).click();
        expect(await main.evaluate((m) => m.scrollHeight <= m.clientHeight + 1)).toBe(true);
      }
      await shot(page, testInfo, `${device.name}-turned`);

      // Only the program's own page and routes were asked for.
      const known = [
        '/',
        '/api/version',
        '/api/auth',
        '/api/surface',
        '/api/fire',
        '/api/mixer',
        '/api/mixer/set',
        '/api/mixer/fn',
      ];
      expect(srv.paths.filter((p) => !known.includes(p))).toEqual([]);
    });
  });
}
