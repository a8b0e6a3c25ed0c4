import { describe, expect, it } from 'vitest';
import type { Plan, PlanHeader } from '../../model/plan';
import { testCommand, testCue } from '../../testing/records';
import {
  buildSurface,
  readSurfaceOptions,
  splitName,
  type SurfaceBuild,
  type SurfaceElement,
  type SurfaceOptions,
} from '../surface';

const PNG = 'data:image/png;base64,AAAA';
const JPG = 'data:image/jpeg;base64,BBBB';
const CACHED = 'data:image/png;base64,CCCC';

function plan(fields: Partial<Plan> = {}, header: Partial<PlanHeader> = {}): Plan {
  return { name: 'Evening', description: '', cues: [], ...fields, header: header as PlanHeader };
}

const NONE_OPTIONAL: Partial<SurfaceOptions> = {
  includeCtrl: false,
  includeOvl: false,
  includeCat: false,
  includePtz: false,
};

function build(p: Plan, options: Partial<SurfaceOptions> = {}, more: Partial<SurfaceBuild> = {}) {
  return buildSurface({
    plan: p,
    mainInputs: [],
    adsInputs: [],
    options: { ...readSurfaceOptions(null), ...options },
    text: (_key, fallback) => fallback,
    camNames: [],
    cueColour: (name) => `colour:${name}`,
    picture: (value) =>
      typeof value === 'string' && value.startsWith('data:image/') ? value : undefined,
    cachedThumb: () => undefined,
    ...more,
  });
}

const fires = (elements: SurfaceElement[]) =>
  elements.filter((e): e is Extract<SurfaceElement, { type: 'fire' }> => e.type === 'fire');

describe('the surface built from a plan', () => {
  it('gives every command of the cues a button, a row per cue, and an action under its id', () => {
    const cam = testCommand('c1', {
      name: 'Cam 1: Close-up',
      vmixInputData: { key: 'cam-key', thumbnail: JPG },
    });
    const clip = testCommand('c2', { name: '', vmixCommand: 'Fade', vmixInput: 'clip-key' });
    const graphic = testCommand('c3', { name: 'Lower third', thumbnail: PNG });
    const lineBreak = testCommand('lb', { vmixCommand: 'LineBreak' });
    const p = plan({
      cues: [
        testCue({ id: 'a', live_grafik_color: 'Blue', vmixCommands: [cam, lineBreak, clip] }),
        testCue({ id: 'empty', vmixCommands: [lineBreak] }),
        testCue({ id: 'b', vmixCommands: [graphic] }),
      ],
    });
    const { surface, actions } = build(p, NONE_OPTIONAL);

    expect(surface.planName).toBe('Evening');
    expect(surface.pages.map((page) => [page.id, page.name, page.size])).toEqual([
      ['cues', 'Cues', 'l'],
    ]);
    expect(surface.pages[0]!.buttons).toEqual([
      {
        type: 'fire',
        id: 'b1',
        label: 'Cam 1',
        sub: 'Close-up',
        color: 'colour:Blue',
        thumb: JPG,
        alt: true,
        key: 'cam-key',
      },
      {
        type: 'fire',
        id: 'b2',
        label: 'Fade',
        sub: '',
        color: 'colour:Blue',
        thumb: null,
        alt: true,
        key: 'clip-key',
      },
      { type: 'break' },
      { type: 'fire', id: 'b3', label: 'Lower third', sub: '', color: '#3b82f6', thumb: PNG },
    ]);
    expect([...actions]).toEqual([
      ['b1', { kind: 'command', command: cam }],
      ['b2', { kind: 'command', command: clip }],
      ['b3', { kind: 'command', command: graphic }],
    ]);

    // Without timeline colours, thumbnails or a row per cue.
    const plain = build(p, {
      ...NONE_OPTIONAL,
      useVmixColors: false,
      fallbackColor: '#123456',
      useThumbnails: false,
      cueNewRow: false,
      layout: 'xl',
    }).surface.pages[0]!;
    expect(plain.size).toBe('xl');
    expect(plain.buttons.map((e) => e.type)).toEqual(['fire', 'fire', 'fire']);
    expect(fires(plain.buttons).map((e) => [e.color, e.thumb])).toEqual([
      ['#123456', null],
      ['#123456', null],
      ['#123456', null],
    ]);
  });

  it.each([
    ['Cam 1: Close-up', 'Cam 1', 'Close-up'],
    [': starts with the separator', ': starts with the separator', ''],
    ['A: B: C', 'A', 'B: C'],
    ['Time:10', 'Time:10', ''],
  ])('the name %j gives label %j and sub %j', (name, label, sub) => {
    expect(splitName(name)).toEqual({ label, sub });
  });

  it('a plan of line breaks with only the PTZ page asked for gives the PTZ page alone', () => {
    const p = plan({
      name: '',
      cues: [testCue({ vmixCommands: [testCommand('lb', { vmixCommand: 'LineBreak' })] })],
    });
    const { surface, actions } = build(p, { ...NONE_OPTIONAL, includePtz: true });
    expect(surface.planName).toBe('Cuvelo');
    expect(surface.pages).toEqual([
      { id: 'ptz', name: 'PTZ', type: 'ptz', size: 'l', buttons: [] },
    ]);
    expect(actions.size).toBe(0);
  });

  it('replay pages: a label per duration, a button per camera, STOP; ids and steps in order', () => {
    const { surface, actions } = build(
      plan(),
      { ...NONE_OPTIONAL, includeReplay: true, replayCams: '8' },
      { camNames: ['Wide', 'Goal', ''] },
    );
    expect(surface.pages.map((page) => [page.id, page.name, page.cols])).toEqual([
      ['replay_Standard', 'Replay Standard', 9],
      ['replay_Long', 'Replay Long', 9],
      ['replay_Quick', 'Replay Quick', 9],
    ]);
    const standard = surface.pages[0]!.buttons;
    expect(standard).toHaveLength(3 * 9 + 1);
    expect(standard.slice(0, 4)).toEqual([
      { type: 'label', label: '⏱ 5s' },
      { type: 'fire', id: 'b1', label: '🎥 Wide', sub: '5s', color: '#7c3aed' },
      { type: 'fire', id: 'b2', label: '🎥 Goal', sub: '5s', color: '#7c3aed' },
      { type: 'fire', id: 'b3', label: '🎥 Cam 3', sub: '5s', color: '#7c3aed' },
    ]);
    expect(standard.at(-1)).toEqual({
      type: 'fire',
      id: 'b25',
      label: '⏹ STOP',
      color: '#dc2626',
      wide: true,
    });
    expect(actions.get('b10')).toEqual({
      kind: 'sequence',
      steps: [
        { fn: 'ReplayACamera2' },
        { fn: 'ReplayMarkInOut', params: { Value: '10' }, delayMs: 80 },
        { fn: 'ReplayPlayLastEventToOutput', delayMs: 80 },
      ],
    });
    expect(actions.get('b25')).toEqual({ kind: 'sequence', steps: [{ fn: 'ReplayStopEvents' }] });
    expect(actions.size).toBe(3 * 25);

    const one = build(plan(), { ...NONE_OPTIONAL, includeReplay: true, replayAllPresets: false });
    expect(one.surface.pages.map((page) => [page.id, page.name, page.cols])).toEqual([
      ['replay_Standard', 'Replay', 5],
    ]);
  });

  it('the CTRL page: a fader per group with inputs, one action for fader and toggle', () => {
    const header = {
      controllerGroups: [
        { id: 'g1', name: 'Band', keys: ['k1', 'k2'], volume: 40 },
        { id: 'g2', name: 'Nobody', keys: [] },
        { id: 'g3', name: '', keys: ['k3'] },
      ],
    };
    const { surface, actions } = build(plan({}, header), {
      ...NONE_OPTIONAL,
      includeCtrl: true,
      ctrlBuses: 'all',
      ctrlInputs: true,
    });
    expect(surface.pages).toEqual([
      {
        id: 'ctrl',
        name: 'CTRL',
        type: 'mixer',
        size: 'l',
        buttons: [
          { type: 'fader', id: 'b1', toggleId: 'b2', label: 'Band', value: 40 },
          { type: 'fader', id: 'b3', toggleId: 'b4', label: 'Gruppe', value: 100 },
        ],
        mixer: {
          buses: 'all',
          inputs: true,
          groups: [
            { id: 'b1', keys: ['k1', 'k2'] },
            { id: 'b3', keys: ['k3'] },
          ],
        },
      },
    ]);
    expect(actions.get('b2')).toEqual({ kind: 'volume', keys: ['k1', 'k2'] });
    expect(actions.get('b4')).toEqual({ kind: 'volume', keys: ['k3'] });

    const bare = build(plan(), { ...NONE_OPTIONAL, includeCtrl: true }).surface.pages[0]!;
    expect([bare.id, bare.buttons, bare.mixer]).toEqual([
      'ctrl',
      [],
      { buses: 'used', inputs: false, groups: [] },
    ]);
  });

  it('the OVL page: channels 1-8 with an input, titles from the lists, pictures in their order', () => {
    const header = {
      showOverlays: [
        { channel: 1, active: true, mode: 'always', inputKey: 'in-main' },
        { channel: 2, active: true, mode: 'always', inputKey: 'in-ads' },
        { channel: 3, active: true, mode: 'always', inputKey: 'cached-key-long' },
        { channel: 4, active: true, mode: 'always', inputKey: 'from-cue' },
        { channel: 5, active: true, mode: 'always', inputKey: '' },
        { channel: 9, active: true, mode: 'always', inputKey: 'too-far' },
      ],
    };
    const cues = [
      testCue({
        vmixCommands: [
          testCommand('x', { vmixInput: 'from-cue', vmixInputData: { thumbnail: JPG } }),
        ],
      }),
    ];
    const { surface, actions } = build(
      plan({ cues: [] }, header),
      { ...NONE_OPTIONAL, includeOvl: true },
      {
        mainInputs: [{ key: 'in-main', title: 'Logo', thumbnail: PNG }],
        adsInputs: [{ key: 'in-ads', title: 'Sponsor' }],
        cachedThumb: (key) => (key === 'cached-key-long' ? CACHED : undefined),
      },
    );
    const ovl = surface.pages[0]!;
    expect(ovl.id).toBe('ovl');
    expect(fires(ovl.buttons).map((e) => [e.label, e.sub, e.ovl, e.thumb])).toEqual([
      ['OVL 1', 'Logo', { channel: 1, key: 'in-main' }, PNG],
      ['OVL 2', 'Sponsor', { channel: 2, key: 'in-ads' }, undefined],
      ['OVL 3', 'cached-k', { channel: 3, key: 'cached-key-long' }, CACHED],
      ['OVL 4', 'from-cue', { channel: 4, key: 'from-cue' }, undefined],
    ]);
    expect(actions.get('b1')).toEqual({
      kind: 'sequence',
      steps: [{ fn: 'OverlayInput1', params: { Input: 'in-main' } }],
    });
    // A button without a picture carries no thumb key at all.
    expect('thumb' in ovl.buttons[1]!).toBe(false);

    const withCue = build(plan({ cues }, header), { ...NONE_OPTIONAL, includeOvl: true });
    const fourth = fires(withCue.surface.pages.find((page) => page.id === 'ovl')!.buttons)[3]!;
    expect(fourth.thumb).toBe(JPG);

    expect(build(plan(), { ...NONE_OPTIONAL, includeOvl: true }).surface.pages).toEqual([]);
  });

  it('the CAT page: the seven categories with their labels, then only labelled custom ones', () => {
    const header = { categoryLabels: { Red: '  Studio ', Custom2: 'Ads', Custom3: '  ' } };
    const { surface, actions } = build(plan({}, header), { ...NONE_OPTIONAL, includeCat: true });
    const cat = surface.pages[0]!;
    expect([cat.id, cat.name]).toEqual(['cat', 'CAT']);
    expect(fires(cat.buttons).map((e) => [e.label, e.color])).toEqual([
      ['🗂 All', '#6b7280'],
      ['🗂 Studio', '#dc2626'],
      ['🗂 Green', '#16a34a'],
      ['🗂 Orange', '#ea580c'],
      ['🗂 Purple', '#7c3aed'],
      ['🗂 Aqua', '#0891b2'],
      ['🗂 Blue', '#2563eb'],
      ['🗂 Ads', '#64748b'],
    ]);
    expect(actions.get('b8')).toEqual({
      kind: 'sequence',
      steps: [{ fn: 'SelectCategory', params: { Value: 'Custom2' } }],
    });
  });

  it('pages come in a fixed order and share one id counter', () => {
    const p = plan(
      { cues: [testCue({ vmixCommands: [testCommand('c1')] })] },
      {
        controllerGroups: [{ id: 'g', name: 'G', keys: ['k'] }],
        showOverlays: [{ channel: 1, active: true, mode: 'always', inputKey: 'k' }],
      },
    );
    const { surface, actions } = build(p, { includeReplay: true, replayAllPresets: false });
    expect(surface.pages.map((page) => page.id)).toEqual([
      'cues',
      'replay_Standard',
      'ctrl',
      'ptz',
      'ovl',
      'cat',
    ]);
    expect([...actions.keys()]).toEqual(
      Array.from({ length: 1 + 13 + 2 + 1 + 7 }, (_, i) => `b${i + 1}`),
    );
  });

  it('the tablet texts: the six always (a fallback when missing), PTZ texts only where one exists', () => {
    const texts: Record<string, string> = {
      'webctrl.tabletPinTitle': 'PIN nötig',
      'webctrl.ptzSave': 'Sichern',
    };
    const { surface } = build(plan(), NONE_OPTIONAL, {
      text: (key, fallback) => texts[key] ?? fallback,
    });
    expect(surface.i18n).toEqual({
      waiting: 'Waiting for surface — press "Sync" in Cuvelo.',
      pinTitle: 'PIN nötig',
      pinHint: 'This surface is protected. Enter the PIN from the Cuvelo settings.',
      pinWrong: 'Wrong PIN',
      on: 'ON',
      off: 'OFF',
      ptzSave: 'Sichern',
    });
  });

  it('reads the stored options with their defaults; an unreadable value is no value', () => {
    const defaults = readSurfaceOptions(null);
    expect(defaults).toEqual({
      layout: 'l',
      useVmixColors: true,
      fallbackColor: '#3b82f6',
      cueNewRow: true,
      useThumbnails: true,
      includeReplay: false,
      replayCams: '4',
      replayAllPresets: true,
      includeCtrl: true,
      ctrlBuses: 'used',
      ctrlInputs: false,
      includeOvl: true,
      includeCat: true,
      includePtz: true,
    });
    expect(readSurfaceOptions('{not json')).toEqual(defaults);
    expect(readSurfaceOptions('[1]')).toEqual(defaults);
    expect(
      readSurfaceOptions(
        JSON.stringify({
          layout: 'xxl',
          useVmixColors: 0,
          includeReplay: 'yes',
          replayCams: 8,
          ctrlBuses: 'all',
          includePtz: false,
        }),
      ),
    ).toEqual({ ...defaults, ctrlBuses: 'all', includePtz: false });
  });
});
