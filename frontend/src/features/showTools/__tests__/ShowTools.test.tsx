import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ExecCommand, ExecResult, Executor } from '../../../exec/executor';
import { ExecutionProvider } from '../../../exec/ExecutorContext';
import { I18nProvider } from '../../../i18n/I18n';
import type { PlanHeader } from '../../../model/plan';
import type { VmixReplayState, VmixState } from '../../../model/vmix';
import { asPageBridge } from '../../../testing/pageBridge';
import { testInput } from '../../../testing/records';
import { ServicesProvider } from '../../../ui/services';
import { TallyStore } from '../../../vmix/tallyStore';
import type { VmixApiService, VmixCommandResult, VmixParams } from '../../../vmix/VmixApiService';
import { CAM_NAMES_KEY } from '../replayRules';
import { ShowLockProvider } from '../../../plan/useShowLock';
import { showLockFor } from '../../../testing/showLock';
import { ShowTools } from '../ShowTools';

const INPUTS = [
  testInput({ key: 'cam1', number: 1, type: 'Capture', title: 'Camera1' }),
  testInput({ key: 'mic', number: 2, type: 'Audio', title: 'Cam Mic' }),
  testInput({ key: 'logo', number: 3, type: 'Image', title: 'Logo.png' }),
  testInput({ key: 'clip', number: 4, type: 'Video', title: 'Opener.mp4' }),
];

const replayOf = (fields: Partial<VmixReplayState>): VmixState =>
  ({
    replay: { active: true, recording: false, camCount: 4, cameraA: 1, events: 0, ...fields },
  }) as VmixState;

function setup(
  options: {
    header?: Partial<PlanHeader>;
    vmixState?: VmixState | null;
    shortcutsEnabled?: boolean;
    locked?: boolean;
  } = {},
) {
  const lock = showLockFor(options.locked ?? false);
  const execute = vi.fn((_command: ExecCommand) =>
    Promise.resolve<ExecResult>({ success: true, method: 'service' }),
  );
  const executeCommand = vi.fn((fn: string, _params?: VmixParams): Promise<VmixCommandResult> =>
    Promise.resolve({ success: true, result: 'ok', command: fn, params: {} }),
  );
  const call = vi.fn((..._args: unknown[]) => Promise.resolve(null));
  const headers: PlanHeader[] = [];
  const refresh = vi.fn();
  const bridge = asPageBridge({ kind: 'browser', call, on: vi.fn(), once: vi.fn(), emit: vi.fn() });
  // The executor's one send road, here straight to the page client.
  const rawSend = async (fn: string, params?: VmixParams) => {
    await executeCommand(fn, params);
  };
  const executor = { execute, rawSend } as unknown as Executor;
  const service = { executeCommand } as unknown as VmixApiService;
  let setVmixState: (state: VmixState | null) => void = () => undefined;

  function Host() {
    const [header, setHeader] = useState(options.header as PlanHeader);
    const [vmixState, setState] = useState(options.vmixState ?? null);
    setVmixState = setState;
    return (
      <I18nProvider language="EN">
        <ServicesProvider value={{ bridge, notify: vi.fn() }}>
          <ShowLockProvider value={lock}>
            <ExecutionProvider value={{ executor, tally: new TallyStore() }}>
              <button type="button">elsewhere</button>
              <ShowTools
                header={header}
                mainInputs={INPUTS}
                vmixState={vmixState}
                mainService={service}
                shortcutsEnabled={options.shortcutsEnabled ?? true}
                onUpdateHeader={(next) => {
                  headers.push(next);
                  setHeader(next);
                }}
                onForceRefresh={refresh}
              />
            </ExecutionProvider>
          </ShowLockProvider>
        </ServicesProvider>
      </I18nProvider>
    );
  }
  render(<Host />);
  const logged = () =>
    call.mock.calls.filter((c) => c[0] === 'LogMessage').map((c) => c[1] as string);
  return {
    execute,
    executeCommand,
    headers,
    refresh,
    logged,
    setVmixState: (state: VmixState | null) => act(() => setVmixState(state)),
  };
}

const sentFns = (executeCommand: ReturnType<typeof setup>['executeCommand']) =>
  executeCommand.mock.calls.map((c) => c[0]);

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('the show overlay popover', () => {
  it('writes all 8 channels into the header on every change', () => {
    const { headers } = setup({
      header: { showOverlays: [{ channel: 2, active: true, mode: 'always', inputKey: 'logo' }] },
    });
    fireEvent.click(screen.getByTestId('tool-overlays'));
    fireEvent.change(screen.getByTestId('overlay-input-5'), { target: { value: 'clip' } });
    fireEvent.click(screen.getByTestId('overlay-active-5'));
    fireEvent.click(screen.getByTestId('overlay-mode-5'));

    expect(headers).toHaveLength(3);
    for (const header of headers) expect(header.showOverlays).toHaveLength(8);
    expect(headers[2]?.showOverlays?.[4]).toEqual({
      channel: 5,
      active: true,
      mode: 'no_cue',
      inputKey: 'clip',
    });
    expect(headers[2]?.showOverlays?.[1]).toEqual({
      channel: 2,
      active: true,
      mode: 'always',
      inputKey: 'logo',
    });
    expect(screen.getByTestId('overlay-mode-5')).toHaveProperty(
      'title',
      'Pause during cue overlay',
    );
  });

  it('offers the inputs grouped by kind, without the audio ones', () => {
    setup({ header: {} });
    fireEvent.click(screen.getByTestId('tool-overlays'));
    const select = screen.getByTestId('overlay-input-1');
    const groups = [...select.querySelectorAll('optgroup')].map((g) => [
      g.label,
      [...g.querySelectorAll('option')].map((o) => o.textContent),
    ]);
    expect(groups).toEqual([
      ['📹 Cameras', ['1: Camera1 (Capture)']],
      ['🎬 Videos', ['4: Opener.mp4 (Video)']],
      ['📝 Graphics', ['3: Logo.png (Image)']],
    ]);
    expect(select.querySelector('option')?.textContent).toBe('-- Select Input --');
  });

  it('⚡ toggles the channel with its input through the executor and logs it', () => {
    const { execute, logged } = setup({
      header: { showOverlays: [{ channel: 3, active: false, mode: 'always', inputKey: 'logo' }] },
    });
    fireEvent.click(screen.getByTestId('tool-overlays'));
    expect(screen.getByTestId('overlay-fire-1')).toHaveProperty('disabled', true);
    expect(screen.getByTestId('overlay-active-1')).toHaveProperty('disabled', true);
    const fire = screen.getByTestId('overlay-fire-3');
    expect(fire).toHaveProperty('title', 'Toggle Overlay 3 in vMix (Ctrl+Shift+3)');
    fireEvent.click(fire);
    expect(execute.mock.calls.map((c) => c[0])).toEqual([
      {
        vmixCommand: 'OverlayInput3',
        vmixInput: 'logo',
        params: {},
        name: 'OverlayInput3',
        apiCall: 'Function=OverlayInput3&Input=logo',
      },
    ]);
    expect(logged()).toEqual(['[OVERLAY] 🔀 Manual toggle CH3 (input: logo)']);
  });

  it('lights OVL with a badge per active channel that has an input, dotted for no_cue', () => {
    setup({
      header: {
        showOverlays: [
          { channel: 2, active: true, mode: 'no_cue', inputKey: 'logo' },
          { channel: 4, active: true, mode: 'always', inputKey: '' },
          { channel: 7, active: true, mode: 'always', inputKey: 'clip' },
        ],
      },
    });
    const tool = screen.getByTestId('tool-overlays');
    expect(tool.className).toContain('st-amber');
    const badges = within(tool).getAllByTestId('overlay-badge');
    expect(badges.map((b) => [b.textContent, b.dataset.noCue])).toEqual([
      ['2', 'true'],
      ['7', 'false'],
    ]);
  });

  it('closes on a click outside', () => {
    setup({ header: {} });
    fireEvent.click(screen.getByTestId('tool-overlays'));
    fireEvent.mouseDown(screen.getByTestId('overlay-input-1'));
    expect(screen.queryByTestId('overlay-popover')).not.toBeNull();
    fireEvent.mouseDown(screen.getByText('elsewhere'));
    expect(screen.queryByTestId('overlay-popover')).toBeNull();
  });
});

describe('the category popover', () => {
  it('shows a custom category only with a label, but every one in label editing', () => {
    const { headers } = setup({ header: { categoryLabels: { Custom2: 'Guests' } } });
    expect(screen.getByTestId('tool-categories').className).toContain('st-green');
    fireEvent.click(screen.getByTestId('tool-categories'));
    const grid = screen.getByTestId('category-popover');
    expect(
      within(grid)
        .getAllByRole('button', { name: /^(?!✎)/ })
        .map((b) => b.textContent),
    ).toEqual(['All', 'Red', 'Green', 'Orange', 'Purple', 'Aqua', 'Blue', 'Guests']);
    expect(screen.queryByTestId('category-Custom1')).toBeNull();

    fireEvent.click(screen.getByTestId('category-edit-labels'));
    const fields = within(screen.getByTestId('category-label-fields')).getAllByRole('textbox');
    expect(fields).toHaveLength(23);
    expect(screen.getByTestId('category-label-Custom1')).toHaveProperty('placeholder', 'C1');

    fireEvent.change(screen.getByTestId('category-label-Custom1'), {
      target: { value: 'Sponsors' },
    });
    fireEvent.change(screen.getByTestId('category-label-Custom2'), { target: { value: '  ' } });
    expect(headers.map((h) => h.categoryLabels)).toEqual([
      { Custom2: 'Guests', Custom1: 'Sponsors' },
      { Custom1: 'Sponsors' },
    ]);

    fireEvent.click(screen.getByTestId('category-edit-labels'));
    expect(screen.queryByTestId('category-Custom2')).toBeNull();
    expect(screen.getByTestId('category-Custom1').textContent).toBe('Sponsors');
  });

  it('sends SelectCategory with the id through the executor', () => {
    const { execute } = setup({ header: { categoryLabels: { Aqua: 'Studio B' } } });
    fireEvent.click(screen.getByTestId('tool-categories'));
    fireEvent.click(screen.getByTestId('category-Aqua'));
    expect(execute).toHaveBeenCalledWith({
      name: '🗂 Studio B',
      vmixCommand: 'SelectCategory',
      params: { Value: 'Aqua' },
      apiCall: 'Function=SelectCategory&Value=Aqua',
    });
  });
});

describe('the show tools under the show lock', () => {
  it('fire overlays and categories, and change no channel and no label', () => {
    const { headers, execute } = setup({
      header: { showOverlays: [{ channel: 1, active: true, mode: 'always', inputKey: 'logo' }] },
      locked: true,
    });
    fireEvent.click(screen.getByTestId('tool-overlays'));
    for (const id of ['overlay-input-1', 'overlay-active-1', 'overlay-mode-1'])
      expect(screen.getByTestId<HTMLButtonElement>(id).disabled, id).toBe(true);
    fireEvent.click(screen.getByTestId('overlay-fire-1'));
    fireEvent.click(screen.getByTestId('tool-categories'));
    expect(screen.queryByTestId('category-edit-labels')).toBeNull();
    fireEvent.click(screen.getByTestId('category-Aqua'));
    expect(execute).toHaveBeenCalledTimes(2);
    expect(headers).toEqual([]);
  });
});

describe('the instant replay popover', () => {
  it('is offered only while vMix reports an active replay, red with REC while recording', () => {
    const tools = setup({ header: {}, vmixState: null });
    expect(screen.queryByTestId('tool-replay')).toBeNull();
    tools.setVmixState(replayOf({ active: false, camCount: 0 }));
    expect(screen.queryByTestId('tool-replay')).toBeNull();
    tools.setVmixState(replayOf({ recording: true }));
    const tool = screen.getByTestId('tool-replay');
    expect(tool.className).toContain('st-red');
    expect(tool.textContent).toBe('REPREC');
  });

  it('draws a camera per replay camera with its stored name and the preset times', () => {
    localStorage.setItem(CAM_NAMES_KEY, JSON.stringify(['Wide', '', 'Goal']));
    const tools = setup({ header: {}, vmixState: replayOf({ camCount: 8, cameraA: 3 }) });
    fireEvent.click(screen.getByTestId('tool-replay'));
    const grid = screen.getByTestId('replay-cameras');
    expect(grid.style.gridTemplateColumns).toBe('repeat(4, minmax(0, 1fr))');
    const names = [...grid.querySelectorAll('.st-camera-name')].map((n) => n.textContent);
    expect(names).toEqual(['Wide', 'Cam 2', '◉ Goal', 'Cam 4', 'Cam 5', 'Cam 6', 'Cam 7', 'Cam 8']);
    const times = within(screen.getByTestId('replay-camera-1')).getAllByRole('button');
    expect(times.map((b) => [b.textContent, (b as HTMLButtonElement).disabled])).toEqual([
      ['-5s', true],
      ['-10s', true],
      ['-20s', true],
    ]);
    expect(screen.getByTestId('replay-needs-recording').textContent).toBe(
      '⚠ Start Replay Recording to enable cam buttons',
    );

    fireEvent.change(screen.getByTestId('replay-preset'), { target: { value: '2' } });
    tools.setVmixState(replayOf({ camCount: 4, recording: true }));
    expect(screen.getByTestId('replay-cameras').style.gridTemplateColumns).toBe(
      'repeat(2, minmax(0, 1fr))',
    );
    const quick = within(screen.getByTestId('replay-camera-1')).getAllByRole('button');
    expect(quick.map((b) => [b.textContent, (b as HTMLButtonElement).disabled])).toEqual([
      ['-3s', false],
      ['-5s', false],
      ['-10s', false],
    ]);
    expect(screen.queryByTestId('replay-needs-recording')).toBeNull();
    expect(localStorage.getItem('replay_active_preset')).toBe('2');
  });

  it('refreshes 150 ms after opening and asks a second click to stop recording', async () => {
    vi.useFakeTimers();
    const { executeCommand, refresh } = setup({
      header: {},
      vmixState: replayOf({ recording: true }),
    });
    fireEvent.click(screen.getByTestId('tool-replay'));
    await act(() => vi.advanceTimersByTimeAsync(150));
    expect(refresh).toHaveBeenCalledTimes(1);

    const record = screen.getByTestId('replay-record');
    fireEvent.click(record);
    expect(record.textContent).toBe('Confirm?');
    expect(executeCommand).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(record.textContent).toBe('⏺ Recording');
    fireEvent.click(record);
    fireEvent.click(record);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(sentFns(executeCommand)).toEqual(['ReplayStopRecording']);
  });

  it('shows a replay refused by its guard in the panel', async () => {
    vi.useFakeTimers();
    const { executeCommand, logged } = setup({ header: {}, vmixState: replayOf({}) });
    fireEvent.click(screen.getByTestId('tool-replay'));
    // The buttons are off while recording is; the keys still ask.
    fireEvent.keyDown(document.body, { key: ',' });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByTestId('replay-error').textContent).toBe(
      'Replay recording is off — start recording first',
    );
    expect(executeCommand).not.toHaveBeenCalled();
    expect(logged()).toContain('[REPLAY] ❌ Replay recording is off — start recording first');
  });
});

describe('the replay keys', () => {
  const key = (k: string, target: Element = document.body) =>
    act(async () => {
      fireEvent.keyDown(target, { key: k });
      await vi.advanceTimersByTimeAsync(400);
    });

  it('replay the last camera with the preset times; Escape stops only while open', async () => {
    vi.useFakeTimers();
    const { executeCommand, logged } = setup({
      header: {},
      vmixState: replayOf({ recording: true }),
    });
    await key('.');
    expect(executeCommand.mock.calls).toEqual([
      ['ReplayACamera1', {}],
      ['ReplayMarkInOut', { Value: '10' }],
      ['ReplayPlayLastEventToOutput', {}],
    ]);
    await key('Escape');
    expect(sentFns(executeCommand)).not.toContain('ReplayStopEvents');

    fireEvent.click(screen.getByTestId('tool-replay'));
    fireEvent.click(screen.getByTestId('replay-3-20'));
    await act(() => vi.advanceTimersByTimeAsync(400));
    await key('/');
    expect(sentFns(executeCommand).slice(3)).toEqual([
      'ReplayACamera3',
      'ReplayMarkInOut',
      'ReplayPlayLastEventToOutput',
      'ReplayACamera3',
      'ReplayMarkInOut',
      'ReplayPlayLastEventToOutput',
    ]);
    expect(executeCommand.mock.calls.at(-2)).toEqual(['ReplayMarkInOut', { Value: '20' }]);
    await key('Escape');
    expect(sentFns(executeCommand).at(-1)).toBe('ReplayStopEvents');
    expect(logged()).toContain('[REPLAY] ■ Stop');
  });

  it('stay off in the preset selector and while shortcuts are disabled', async () => {
    vi.useFakeTimers();
    const on = setup({ header: {}, vmixState: replayOf({ recording: true }) });
    fireEvent.click(screen.getByTestId('tool-replay'));
    await key(',', screen.getByTestId('replay-preset'));
    expect(on.executeCommand).not.toHaveBeenCalled();

    document.body.innerHTML = '';
    const off = setup({
      header: {},
      vmixState: replayOf({ recording: true }),
      shortcutsEnabled: false,
    });
    await key(',');
    expect(off.executeCommand).not.toHaveBeenCalled();
  });
});
