import { expect, test } from '../fixtures';

/** vmix-sim's own API, as another operator's vMix panel would use it: the page sends nothing. */
async function simApi(origin: string, path: string, init?: RequestInit) {
  const answer = await fetch(`${origin}${path}`, { ...init, signal: AbortSignal.timeout(5000) });
  expect(answer.status, `${path}: ${await answer.clone().text()}`).toBe(200);
}

test('the side panel follows the cuts made in vMix and a replaced input list, without Refresh', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  await expect(page.getByTestId('vmix-connection')).toHaveAttribute('data-connected', 'true');
  const panel = page.getByTestId('side-panel-vmix');
  const program = panel.locator('.ib-line.program .input-title');
  const preview = panel.locator('.ib-line.preview .input-title');
  // The built-in scenario: Camera1 on program, Camera2 on preview.
  await expect(program).toHaveText('Camera1');
  await expect(preview).toHaveText('Camera2');

  // Six cuts (each swaps program and preview); the refresh period is minutes long, so only the
  // activity feed can move the marks.
  for (let cut = 1; cut <= 6; cut++) {
    await simApi(vmixSim.origin, '/api/?Function=Cut');
    const [onAir, next] = cut % 2 ? ['Camera2', 'Camera1'] : ['Camera1', 'Camera2'];
    await expect(program).toHaveText(onAir);
    await expect(preview).toHaveText(next);
  }

  // Another vMix document with more inputs: the feed names input 11, which the list lacks.
  const studio = Array.from({ length: 12 }, (_, i) => ({
    type: 'Capture',
    title: `Studio ${i + 1}`,
  }));
  await simApi(vmixSim.origin, '/sim/scenario', {
    method: 'PUT',
    body: JSON.stringify({ inputs: studio, active: 11, preview: 1 }),
  });
  // Capture inputs without "cam" in their titles are listed under Other, closed at first.
  await expect(panel.getByTestId('ib-group-head')).toHaveText(['▶ 📄 Other (12)']);
  await panel.getByTestId('ib-expand').click();
  const list = panel.getByTestId('input-list');
  await expect(list.locator('.input-title')).toHaveText(studio.map((input) => input.title));
  await expect(program).toHaveText('Studio 11');
  await expect(preview).toHaveText('Studio 1');
});
