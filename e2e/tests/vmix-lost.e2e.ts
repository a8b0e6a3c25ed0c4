import { expect, test, type Backend } from '../fixtures';

/** The backend's events as a client beside the page sees them; resolves per event name. */
function watchEvents(backend: Backend) {
  const controller = new AbortController();
  const seen: { name: string; data: string; at: number }[] = [];
  const waiters: { wanted: (name: string, data: string) => boolean; resolve: () => void }[] = [];
  const done = (async () => {
    const res = await fetch(`${backend.origin}/bridge/events`, {
      headers: { Authorization: `Bearer ${backend.token}` },
      signal: controller.signal,
    });
    const reader = res.body!.getReader();
    const decoder = new TextDecoder();
    let pending = '';
    for (;;) {
      const { value, done: ended } = await reader.read();
      if (ended) return;
      pending += decoder.decode(value, { stream: true });
      let end: number;
      while ((end = pending.indexOf('\n\n')) >= 0) {
        const frame = pending.slice(0, end);
        pending = pending.slice(end + 2);
        const name = /^event: (.*)$/m.exec(frame)?.[1];
        if (!name) continue;
        const data = /^data: (.*)$/m.exec(frame)?.[1] ?? '';
        seen.push({ name, data, at: performance.now() });
        for (const w of waiters.splice(0)) {
          if (w.wanted(name, data)) w.resolve();
          else waiters.push(w);
        }
      }
    }
  })().catch(() => undefined);
  return {
    /** Resolves with the time the first matching event arrived (now or later). */
    next(name: string, wanted: (data: string) => boolean): Promise<number> {
      const hit = seen.find((e) => e.name === name && wanted(e.data));
      if (hit) return Promise.resolve(hit.at);
      return new Promise((resolve) => {
        waiters.push({
          wanted: (n, d) => n === name && wanted(d),
          resolve: () => resolve(performance.now()),
        });
      });
    },
    async close() {
      controller.abort();
      await done;
    },
  };
}

const feedSays = (connected: boolean) => (data: string) =>
  (JSON.parse(data) as { connected?: boolean }).connected === connected;

test('a vMix that goes away shows as disconnected within seconds, without a stale tally', async ({
  page,
  backend,
  vmixSim,
}) => {
  test.setTimeout(60_000);
  // The backend runs the activity feed from start-up, so its first "linked" report may come
  // before anyone listens; the program and preview marks below show that the feed is heard.
  const events = watchEvents(backend);
  try {
    await page.goto(backend.url);
    const badge = page.getByTestId('vmix-connection');
    const panel = page.getByTestId('side-panel-vmix');
    await expect(badge).toHaveAttribute('data-connected', 'true');
    await expect(panel.locator('.ib-line.program')).toHaveCount(1);
    await expect(panel.locator('.ib-line.preview')).toHaveCount(1);

    // The refresh period stays at its default (minutes): only the lost feed can be seen this soon.
    const killed = performance.now();
    const backendLost = events.next('vmix-acts-link', feedSays(false));
    await vmixSim.stop();
    await expect(badge).toHaveAttribute('data-connected', 'false', { timeout: 10_000 });
    const pageLost = performance.now();
    console.log(
      `kill-to-disconnected: page ${Math.round(pageLost - killed)} ms, ` +
        `backend event ${Math.round((await backendLost) - killed)} ms`,
    );
    await expect(page.getByTestId('welcome-vmix-status')).toHaveText('vMix Main: Disconnected');
    await expect(panel.locator('.ib-line.program, .ib-line.preview')).toHaveCount(0);
    // The browser says vMix is gone and offers another address or a mock file instead.
    await expect(panel.getByTestId('ib-offline')).toHaveText('🔴 vMix not connected');

    // Back again: the feed hears it and the page connects without waiting for its probe.
    await vmixSim.start();
    await expect(badge).toHaveAttribute('data-connected', 'true', { timeout: 15_000 });
    await expect(panel.locator('.ib-line.program')).toHaveCount(1);
  } finally {
    await events.close();
  }
});
