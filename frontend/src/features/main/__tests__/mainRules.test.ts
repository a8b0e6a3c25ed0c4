import { describe, expect, it } from 'vitest';
import type { CueItem, Plan, PlanHeader } from '../../../model/plan';
import { appendModule, moduleNameOf } from '../appendModule';
import {
  afterFeedLink,
  afterLightProbe,
  afterProbe,
  INITIAL_LINK,
  linkStatus,
  needsLightProbe,
  panelTally,
  tallyIsLive,
  type LinkState,
} from '../../../link/connection';
import { effectiveConfig, fallbackConfig, refreshPeriodMs } from '../../../plan/effectiveConfig';
import { unknownFeedInputs } from '../../../link/feedInputs';
import { documentTitle, folderUrl, planNameFromPath } from '../../../plan/fileNames';
import { shortcutFor, type KeyInfo } from '../shortcuts';

function emptyHeader(): PlanHeader {
  return {
    sendung: '',
    live_grafik_column_name: '',
    prod_nr: '',
    version: '',
    datum: '',
    von: '',
    bis: '',
    laenge: '',
    termine: [],
    custom_logo: '',
  };
}

describe('connection bookkeeping', () => {
  const run = (start: LinkState, outcomes: boolean[]) =>
    outcomes.reduce((link, ok) => afterProbe(link, ok), start);
  const connected = { connected: true, failures: 0 };

  it.each([
    ['two failures leave a connected instance connected', connected, [false, false], true, 2],
    ['the third failure disconnects it', connected, [false, false, false], false, 3],
    [
      'one success in between resets the count',
      connected,
      [false, false, true, false, false],
      true,
      2,
    ],
    ['a success connects a new instance at once', INITIAL_LINK, [true], true, 0],
    ['failures never connect', INITIAL_LINK, [false], false, 1],
  ])('%s', (_what, start, outcomes, isConnected, failures) => {
    expect(run(start, outcomes)).toEqual({ connected: isConnected, failures });
  });

  it.each([
    ['a lost feed disconnects a connected instance at once', connected, false, false],
    ['a feed that hears vMix again leaves the reconnect to the probe', INITIAL_LINK, true, false],
    ['a feed that hears vMix keeps a connected instance', connected, true, true],
  ])('%s', (_what, start, feedConnected, isConnected) => {
    const after = afterFeedLink(start, feedConnected);
    expect(after.connected).toBe(isConnected);
    // Whatever comes next, one successful refresh connects again.
    expect(afterProbe(after, true)).toEqual(connected);
  });

  it('a lost feed is not undone by the next failed refresh', () => {
    const lost = afterFeedLink(connected, false);
    expect(afterProbe(lost, false).connected).toBe(false);
  });

  it.each([
    ['a failed light probe disconnects at once', false, false],
    ['a successful one changes nothing', true, true],
  ])('%s', (_what, ok, isConnected) => {
    expect(afterLightProbe(connected, ok).connected).toBe(isConnected);
  });

  const probeCase = { enabled: true, link: connected, mock: false, feedConnected: false };
  it.each([
    ['connected, not watched by the feed', probeCase, true],
    ['the feed hears it', { ...probeCase, feedConnected: true }, false],
    ['already lost: the reconnect probe has it', { ...probeCase, link: INITIAL_LINK }, false],
    ['served from a file', { ...probeCase, mock: true }, false],
    ['disabled', { ...probeCase, enabled: false }, false],
  ])('light probe when %s: %s', (_what, input, probe) => {
    expect(needsLightProbe(input)).toBe(probe);
  });

  const state = { active: '2', preview: '3' };
  const unheard = { heard: false, state: null };
  it.each([
    ['live, the feed not heard yet: the state read', 2, unheard, state, true, false, 'program'],
    ['live, the feed not heard yet: the state read', 3, unheard, state, true, false, 'preview'],
    [
      'live: the feed, not the older state read',
      2,
      { heard: true, state: null },
      state,
      true,
      false,
      '',
    ],
    ['live: the feed', 5, { heard: true, state: 'program' }, state, true, false, 'program'],
    ['live: the feed', 1, { heard: true, state: 'preview' }, null, true, false, 'preview'],
    ['lost: no stale tally', 2, unheard, state, false, false, ''],
    ['lost: no stale feed tally', 5, { heard: true, state: 'program' }, state, false, false, ''],
    ['a mock file: its state', 2, unheard, state, false, true, 'program'],
    ['nothing read yet', 2, unheard, null, true, false, ''],
  ] as const)('side panel tally, %s (input %i)', (_what, n, feed, st, isConnected, mock, mark) => {
    expect(panelTally(n, feed, st, isConnected, mock)).toBe(mark);
  });

  // The feed lost vMix while HTTP still answers: neither the feed's last word nor the state read
  // frames anything, and the status is no "connected".
  it.each([
    ['the feed', { heard: true, state: 'program' as const }],
    ['the state read', unheard],
  ])('a lost feed clears the side panel mark from %s', (_what, feed) => {
    expect(panelTally(2, feed, state, true, false, true)).toBe('');
  });

  it.each([
    [true, false, false, 'connected'],
    [true, false, true, 'tally-lost'],
    [false, false, true, 'disconnected'],
    [false, false, false, 'disconnected'],
    [false, true, true, 'mock'],
  ] as const)('status: connected %s, mock %s, tally lost %s → %s', (up, mock, lost, status) => {
    expect(linkStatus(up, mock, lost)).toBe(status);
  });

  const live = { enabled: true, mock: false, feedLost: false, backendLost: false };
  it.each([
    ['live', live, true],
    ['the feed lost vMix', { ...live, feedLost: true }, false],
    ['the backend is gone', { ...live, backendLost: true }, false],
    ['a mock file', { ...live, mock: true }, false],
    ['the instance off', { ...live, enabled: false }, false],
  ])('the feed frames inputs when %s: %s', (_what, input, framed) => {
    expect(tallyIsLive(input)).toBe(framed);
  });

  const three = [{ number: 1 }, { number: 2 }, { number: 3 }];
  it.each([
    ['tally and audio of known inputs', { 'Input:1': '1', 'InputVolume:3': '0.5' }, ''],
    [
      'master, buses and flags name no input',
      { MasterVolume: '1', BusAVolume: '1', Recording: '0' },
      '',
    ],
    ['a program input it lacks', { 'Input:5': '1', 'InputPreview:2': '1' }, '5'],
    [
      'every per-input line counts, sorted',
      { 'InputPlayingSeq:12': '1', 'Overlay2:7': '1', 'InputBusAAudio:4': '0', 'InputSolo:3': '0' },
      '4,7,12',
    ],
  ])('inputs the feed names that the list lacks: %s', (_what, acts, unknown) => {
    expect(unknownFeedInputs(acts, three)).toBe(unknown);
  });
});

function cue(id: string, pos: number): CueItem {
  return {
    id,
    pos,
    laenge: '01:00',
    zeit: '',
    zeit_bis: '',
    live_grafik: id,
    beitrag: '',
    sendeort: '',
    velmar_tv: '',
    vmix_effect: 'CUT',
    vmix_input: '',
    notes: '',
    technical_notes: '',
  };
}

function plan(name: string, cues: CueItem[]): Plan {
  return {
    name,
    description: `${name} description`,
    header: { ...emptyHeader(), sendung: name },
    cues,
  };
}

describe('appending a module', () => {
  it('gives every appended cue a fresh id, skipping ids the plan has, and renumbers all cues', () => {
    const current = plan('Show', [
      cue('append_1000_0', 1),
      cue('intro', 2),
      cue('append_1000_2', 3),
    ]);
    const module = plan('Module', [cue('intro', 1), cue('append_1000_0', 2), cue('x', 3)]);
    const result = appendModule(current, module, 'Module', 1000);
    expect(result.ids).toEqual(['append_1000_1', 'append_1000_3', 'append_1000_4']);
    expect(result.plan.cues.map((c) => [c.id, c.pos, c._appendSource])).toEqual([
      ['append_1000_0', 1, undefined],
      ['intro', 2, undefined],
      ['append_1000_2', 3, undefined],
      ['append_1000_1', 4, 'Module'],
      ['append_1000_3', 5, 'Module'],
      ['append_1000_4', 6, 'Module'],
    ]);
    expect(result.plan.name).toBe('Show');
    expect(current.cues).toHaveLength(3);
  });

  it('starts a plan from the module when none is open', () => {
    const module = plan('Morning', [cue('a', 7)]);
    const result = appendModule(null, module, 'Morning', 5);
    expect(result.plan.name).toBe('Morning');
    expect(result.plan.description).toBe('Morning description');
    expect(result.plan.header.sendung).toBe('Morning');
    expect(result.plan.cues.map((c) => [c.id, c.pos])).toEqual([['append_5_0', 1]]);
  });

  it('names the module after its plan, else after its file', () => {
    expect(moduleNameOf(plan('Block B', []), '/x/file.cuvelo')).toBe('Block B');
    expect(moduleNameOf(plan('', []), '/x/Block C.CUVELO')).toBe('Block C');
    expect(moduleNameOf(plan(' ', []), 'C:\\shows\\Block D.yaml')).toBe('Block D');
  });
});

describe('file names and titles', () => {
  it.each([
    ['/shows/Morning Show.cuvelo', 'Morning Show'],
    ['/shows/Morning Show.CUVELO', 'Morning Show'],
    ['C:\\shows\\late.yaml', 'late'],
    ['/shows/notes.txt', 'notes.txt'],
  ])('plan name of %s is %s', (path, name) => expect(planNameFromPath(path)).toBe(name));

  it('titles the window after the file and marks changes', () => {
    expect(documentTitle('', false)).toBe('Cuvelo - Stagora');
    expect(documentTitle('/a/show.cuvelo', false)).toBe('Cuvelo - show.cuvelo');
    expect(documentTitle('/a/show.cuvelo', true)).toBe('Cuvelo - show.cuvelo •');
  });

  it('turns folders into file URLs', () => {
    expect(folderUrl('/home/op/logs')).toBe('file:///home/op/logs');
    expect(folderUrl('C:\\Users\\op\\logs')).toBe('file:///C:/Users/op/logs');
  });
});

describe('settings the UI runs with', () => {
  it('applies the plan header overrides only when set', () => {
    const base = {
      ...fallbackConfig(),
      default_image_duration: 5,
      live_grafik_column_name: 'Grafik',
    };
    const header = {
      ...emptyHeader(),
      autoRestartBeforePlayback: false,
      defaultImageDuration: 8,
      live_grafik_column_name: '',
    };
    const eff = effectiveConfig({ ...base, auto_restart_before_playback: true }, header);
    expect(eff.auto_restart_before_playback).toBe(false);
    expect(eff.default_image_duration).toBe(8);
    expect(eff.live_grafik_column_name).toBe('Grafik');
    expect(eff.default_drag_transition).toBe('Cut');
  });

  it.each([
    [300000, 300000],
    [10000, 10000],
    [5000, null],
    [0, null],
  ])('refresh period for %d ms is %s', (value, expected) => {
    expect(refreshPeriodMs({ ...fallbackConfig(), thumbnail_cache_duration: value })).toBe(
      expected,
    );
  });

  it('runs with the main instance on, and every address on this machine, when the settings cannot be read', () => {
    const c = fallbackConfig();
    expect([c.language, c.theme, c.vmix_main.port, c.vmix_main.enabled]).toEqual([
      'DE',
      'light',
      8088,
      true,
    ]);
    expect([c.vmix_ads.port, c.vmix_ads.enabled, c.letviz.port]).toEqual([8088, false, 12400]);
    expect([c.vmix_main.ip, c.vmix_ads.ip, c.letviz.ip]).toEqual([
      '127.0.0.1',
      '127.0.0.1',
      '127.0.0.1',
    ]);
  });
});

describe('keyboard shortcuts', () => {
  const key = (k: string, code: string, mods: Partial<KeyInfo> = {}): KeyInfo => ({
    key: k,
    code,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  it.each([
    [key(' ', 'Space'), { fn: 'PlayPause', input: '0', toast: '⏯️ Play/Pause (Preview)' }],
    [
      key(' ', 'Space', { shiftKey: true }),
      { fn: 'PlayPause', input: '-1', log: 'Keyboard shortcut: PlayPause Program' },
    ],
    [
      key('R', 'KeyR', { shiftKey: true }),
      { fn: 'Restart', input: '-1', toast: '🔄 Restart (Program)' },
    ],
    [key('l', 'KeyL'), { fn: 'Loop', toast: '🔁 Loop Toggle (Preview)' }],
    [key('0', 'Digit0'), { kind: 'preview', input: 10 }],
    [key('c', 'KeyC'), { kind: 'cut', log: 'Keyboard shortcut: Cut/Take' }],
    [key('K', 'KeyK'), { group: 'C', kind: 'lock', log: 'Keyboard shortcut: Show lock' }],
    [
      key('Enter', 'Enter', { ctrlKey: true }),
      { kind: 'cut', log: 'Keyboard shortcut: Ctrl+Enter Cut' },
    ],
    [key('!', 'Digit1', { ctrlKey: true, shiftKey: true }), { kind: 'overlay', channel: 1 }],
    [
      key('¡', 'Digit3', { altKey: true }),
      { fn: 'PreviewInput', input: '3', toast: '👁️ Preview: Input 3' },
    ],
    [
      key('F10', 'F10'),
      { fn: 'CutDirect', input: '10', log: 'Keyboard shortcut: F10 → Cut Input 10' },
    ],
    [key('s', 'KeyS', { ctrlKey: true }), { group: 'B', kind: 'save' }],
    [key('S', 'KeyS', { metaKey: true, shiftKey: true }), { group: 'B', kind: 'saveAs' }],
    [key('O', 'KeyO', { ctrlKey: true, shiftKey: true }), { group: 'B', kind: 'append' }],
    [
      key('w', 'KeyW', { ctrlKey: true }),
      { group: 'B', kind: 'close', log: 'Keyboard shortcut: Close plan' },
    ],
  ])('%o', (info, expected) => {
    expect(shortcutFor(info)).toMatchObject(expected);
  });

  it.each([
    key('C', 'KeyC', { shiftKey: true }),
    key('!', 'Digit1', { shiftKey: true }),
    key('x', 'KeyX'),
    key('K', 'KeyK', { shiftKey: true }),
    key('k', 'KeyK', { ctrlKey: true }),
    key('F11', 'F11'),
    key('(', 'Digit9', { ctrlKey: true, shiftKey: true }),
  ])('ignores %o', (info) => expect(shortcutFor(info)).toBeNull());
});
