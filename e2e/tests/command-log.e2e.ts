import { readFile } from 'node:fs/promises';
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';
import { byTitle, emptyCue, simState, vmixCommand } from '../simPlan';

test('a row press on the page road is written to the session log as a command line', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const state = await simState(vmixSim);
  // A name with blanks, sent by name: the page's client encodes it into its URL.
  const replay = byTitle(state, 'Replay - A');
  const command = {
    ...vmixCommand('preview-replay', 'PreviewInput', replay),
    vmixInput: replay.title,
    inputKey: replay.title,
    apiCall: `Function=PreviewInput&Input=${replay.title}`,
  };
  await call(page, 'EmitTestEvent', 'file-opened', {
    name: 'Log',
    description: '',
    header: { sendung: 'Log', von: '20:00:00', termine: [] },
    cues: [{ ...emptyCue, id: 'c1', pos: 1, laenge: '1:00', vmixCommands: [command] }],
  });
  await expect(page.getByTestId('connection-status')).toContainText('🟢');

  await page.locator('[data-command-id="preview-replay"]').click();
  await expect.poll(async () => (await simState(vmixSim)).preview).toBe(replay.number);

  const { current } = await call(page, 'GetLogPaths');
  expect(current).not.toBe('');
  await expect
    .poll(async () => (await readFile(current, 'utf8')).split('\n'))
    .toContainEqual(
      expect.stringMatching(
        /^\[[^\]]+\] \[VMIX_MAIN_OK *\] Command: PreviewInput \| Params: Input=Replay - A \| Response: OK$/,
      ),
    );
});

test('the backend road takes a name with blanks only as the page encodes it', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const replay = byTitle(await simState(vmixSim), 'Replay - A');
  await expect(
    call(page, 'SendVmixCommand', 'main', 'PreviewInput', { Input: replay.title }),
  ).rejects.toThrow(/blanks and control characters cannot be part of a URL/);
  await call(page, 'SendVmixCommand', 'main', 'PreviewInput', {
    Input: encodeURIComponent(replay.title),
  });
  expect((await simState(vmixSim)).preview).toBe(replay.number);
});

test('a send on the backend road is one command line, refused or accepted', async ({
  page,
  backend,
  vmixSim,
}) => {
  await page.goto(backend.url);
  const replay = byTitle(await simState(vmixSim), 'Replay - A');
  const encoded = encodeURIComponent(replay.title);
  await expect(
    call(page, 'SendVmixCommand', 'main', 'PreviewInput', { Input: replay.title }),
  ).rejects.toThrow(/blanks/);
  await call(page, 'SendVmixCommand', 'main', 'PreviewInput', { Input: encoded });

  const { current } = await call(page, 'GetLogPaths');
  const commandLines = (await readFile(current, 'utf8'))
    .split('\n')
    .filter((line) => line.includes('Command: PreviewInput'))
    .map((line) => line.replace(/^\[[^\]]+\] /, ''));
  expect(commandLines).toEqual([
    expect.stringMatching(
      /^\[VMIX_MAIN_FAIL *\] Command: PreviewInput \| Params: Input=Replay - A \| Response: invalid URL /,
    ),
    expect.stringMatching(
      new RegExp(
        `^\\[VMIX_MAIN_OK *\\] Command: PreviewInput \\| Params: Input=${encoded} \\| Response: HTTP 200$`,
      ),
    ),
  ]);
});
