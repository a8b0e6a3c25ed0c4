import { expect, test } from '../fixtures';

test('the main view starts, announces itself once and follows backend events', async ({
  page,
  backend,
}) => {
  const emits: { name?: string; value?: unknown }[] = [];
  page.on('request', (req) => {
    if (req.method() === 'POST' && new URL(req.url()).pathname === '/bridge/emit') {
      emits.push(req.postDataJSON() as { name?: string; value?: unknown });
    }
  });

  await page.goto(backend.url);
  await expect(page.getByTestId('welcome-screen')).toBeVisible();
  await expect(page.getByText('Welcome to Stagora')).toBeVisible();
  await expect(page).toHaveTitle('Cuvelo - Stagora');

  // A plan opened by the system arrives as "file-opened" and becomes the open plan.
  const plan = {
    name: 'From the OS',
    description: '',
    header: { sendung: 'Evening', termine: [] },
    cues: [
      {
        id: 'c1',
        pos: 1,
        laenge: '02:00',
        zeit: '20:00:00',
        zeit_bis: '20:02:00',
        live_grafik: 'Opener',
      },
    ],
  };
  await page.evaluate(async (value) => {
    await fetch('/bridge/call', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'EmitTestEvent', args: ['file-opened', value] }),
    });
  }, plan);
  await expect(page.getByTestId('header-plan-name')).toHaveText('📋 From the OS');
  await expect(page.getByTestId('cue-row')).toHaveText(/Opener/);
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Plan "From the OS" successfully loaded!' }),
  ).toBeVisible();

  // "dom-ready" went out exactly once, without a value, despite StrictMode.
  expect(emits.filter((e) => e.name === 'dom-ready')).toEqual([{ name: 'dom-ready' }]);
});

test('the page script arrives compressed at build time and bridge replies as written', async ({
  page,
  backend,
}) => {
  const scripts: string[] = [];
  const calls: string[] = [];
  page.on('response', (res) => {
    const path = new URL(res.url()).pathname;
    const encoding = res.headers()['content-encoding'] ?? 'none';
    if (path.endsWith('.js')) scripts.push(`${path}: ${encoding}`);
    if (path === '/bridge/call') calls.push(encoding);
  });
  await page.goto(backend.url);
  await expect(page.getByTestId('welcome-screen')).toBeVisible();
  expect(scripts.length).toBeGreaterThan(0);
  for (const script of scripts) expect(script).toMatch(/: br$/);
  expect(calls.length).toBeGreaterThan(0);
  expect(new Set(calls)).toEqual(new Set(['none']));
});
