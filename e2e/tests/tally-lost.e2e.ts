import { expect, test, type VmixSim } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, emptyCue, simState, vmixCommand } from '../simPlan';

async function fault(sim: VmixSim, method: 'POST' | 'DELETE', body?: unknown) {
  const answer = await fetch(`${sim.origin}/sim/fault`, {
    method,
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(5000),
  });
  expect(answer.status).toBe(200);
}

// The web port answers throughout; only the TCP side that carries the tally goes.
for (const { what, tcp } of [
  { what: 'silent (a vMix without power or cable)', tcp: { silent: true } },
  { what: 'closed and refused', tcp: { dropAll: true, refuse: true } },
]) {
  test(`while the tally feed is ${what}, no frame is shown and vMix is not "connected"`, async ({
    page,
    backend,
    vmixSim,
  }) => {
    test.setTimeout(90_000);
    await page.goto(backend.url);
    const state = await simState(vmixSim);
    const [cam1, cam2] = [byTitle(state, 'Camera1'), byTitle(state, 'Camera2')];
    await call(page, 'EmitTestEvent', 'file-opened', {
      name: 'Tally',
      description: '',
      header: { sendung: 'Tally', von: '20:00:00', termine: [] },
      cues: [
        {
          ...emptyCue,
          id: 'c1',
          pos: 1,
          laenge: '5:00',
          live_grafik: 'Open',
          vmixCommands: [vmixCommand('cut-1', 'Cut', cam1), vmixCommand('cut-2', 'Cut', cam2)],
        },
      ],
    });
    const badge = page.getByTestId('vmix-connection');
    const panel = page.getByTestId('side-panel-vmix');
    const frames = page.locator(
      '[data-testid="cmd-button"]:is([data-tally="program"], [data-tally="preview"])',
    );
    const marks = panel.locator('.ib-line.program, .ib-line.preview');
    // The built-in scenario: Camera1 on program, Camera2 on preview.
    await expect(page.locator('[data-command-id="cut-1"]')).toHaveAttribute(
      'data-tally',
      'program',
    );
    await expect(page.locator('[data-command-id="cut-2"]')).toHaveAttribute(
      'data-tally',
      'preview',
    );
    await expect(marks).toHaveCount(2);
    await expect(badge).toHaveAttribute('data-status', 'connected');

    await fault(vmixSim, 'POST', { tcp });
    await expect(frames).toHaveCount(0, { timeout: 10_000 });
    await expect(marks).toHaveCount(0);
    // The reconnect probe finds vMix over HTTP (within 10 s); the badge still does not say
    // connected while the feed is lost.
    await expect(badge).toHaveAttribute('data-status', 'tally-lost', { timeout: 20_000 });
    await expect(badge).toHaveText('vMix reachable, live tally lost');
    await expect(page.getByTestId('side-panel-status')).toHaveText('reachable, live tally lost');
    await expect(page.getByTestId('connection-status')).toContainText('🔴');
    await expect(frames).toHaveCount(0);
    await expect(marks).toHaveCount(0);

    await fault(vmixSim, 'DELETE');
    await expect(badge).toHaveAttribute('data-status', 'connected', { timeout: 20_000 });
    await expect(badge).toHaveText('vMix Connected');
    await expect(page.locator('[data-command-id="cut-1"]')).toHaveAttribute(
      'data-tally',
      'program',
    );
    await expect(page.locator('[data-command-id="cut-2"]')).toHaveAttribute(
      'data-tally',
      'preview',
    );
    await expect(marks).toHaveCount(2);
  });
}
