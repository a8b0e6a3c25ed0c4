import { describe, expect, it } from 'vitest';
import type { CueItem, VmixCommand } from '../../../model/plan';
import { testCommand, testCue, testInput } from '../../../testing/records';
import { lengthFromCommands } from '../../../plan/cueLength';
import {
  changeFunction,
  duplicateAfter,
  editorLength,
  loadCue,
  moveCommand,
  nextOverlayChannel,
  retarget,
  withEditorCommands,
} from '../editorRules';

const command = testCommand;

const clip = testInput({ key: 'clip', number: 3, title: 'Clip.mp4', duration: 30_000 });
const still = testInput({ key: 'still', number: 4, title: 'Logo.png', type: 'Image', duration: 0 });
const inputs = [clip, still];

describe('the editor length from commands', () => {
  it.each<[string, VmixCommand[], number, string | null, string | null]>([
    [
      'a preview of a 30 s clip: counted here, not by the timeline',
      [command('p', { vmixCommand: 'PreviewInput', vmixInput: 'clip' })],
      5,
      '0:30',
      null,
    ],
    [
      'an input without a duration: the default image duration',
      [command('c', { vmixInput: 'still' })],
      7,
      '0:07',
      '0:07',
    ],
    [
      'a stored duration before the input’s, and play and restart summed',
      [
        command('c', { vmixInput: 'clip', savedDurationMs: 12_400 }),
        command('p', { vmixCommand: 'Play', vmixInput: 'clip' }),
        command('r', { vmixCommand: 'Restart', vmixInput: 'still' }),
      ],
      5,
      '0:47',
      '0:12',
    ],
    [
      'layout items and audio only: no result',
      [
        command('lb', { vmixCommand: 'LineBreak' }),
        command('a', { vmixCommand: 'AudioOn', vmixInput: 'clip' }),
      ],
      5,
      null,
      null,
    ],
  ])('%s', (_what, commands, imageSec, editor, timeline) => {
    expect(editorLength(commands, inputs, imageSec)).toBe(editor);
    expect(lengthFromCommands(commands, inputs, imageSec)).toBe(timeline);
  });

  it('follows the commands unless the length was typed by hand', () => {
    const preview = [command('p', { vmixCommand: 'PreviewInput', vmixInput: 'clip' })];
    expect(withEditorCommands(testCue({ laenge: '05:00' }), preview, inputs, 5).laenge).toBe(
      '0:30',
    );
    const typed = testCue({ laenge: '12:00', manualDuration: true });
    expect(withEditorCommands(typed, preview, inputs, 5).laenge).toBe('12:00');
    const audioOnly = [command('a', { vmixCommand: 'AudioOff' })];
    expect(withEditorCommands(testCue({ laenge: '05:00' }), audioOnly, inputs, 5).laenge).toBe(
      '05:00',
    );
  });
});

describe('loading a cue into the editor', () => {
  const stored: CueItem = testCue({
    id: 'c1',
    live_grafik: 'Stored',
    letVizCommands: [
      {
        id: 'led',
        name: 'Wall',
        command: 'preset',
        description: '',
        category: '',
        apiCall: '/api/presets/1',
        created: '',
      },
    ],
    cueOverlays: [3 as unknown as { channel: number; inputKey: string }],
  });

  it('fills in the defaults and carries LED-wall commands and bare overlay channels', () => {
    const { cue, dirty } = loadCue(null, stored);
    expect(dirty).toBe(false);
    expect(cue.vmixCommands).toEqual([]);
    expect(cue.banner).toEqual({ enabled: false, type: '', text: '', media: '', duration: 10 });
    expect(cue.aufzeichnung).toBe('');
    expect(cue.letVizCommands).toBe(stored.letVizCommands);
    expect(cue.cueOverlays).toEqual([{ channel: 3, inputKey: '' }]);
  });

  it.each<[string, boolean, string, string]>([
    ['the same cue without changes takes the update', false, 'c1', 'From outside'],
    ['the same cue with changes keeps them', true, 'c1', 'Typed'],
    ['another cue drops the changes', true, 'c2', 'From outside'],
  ])('%s', (_what, dirty, incomingId, shown) => {
    const before = { cue: { ...loadCue(null, stored).cue, live_grafik: 'Typed' }, dirty };
    const after = loadCue(before, testCue({ id: incomingId, live_grafik: 'From outside' }));
    expect(after.cue.live_grafik).toBe(shown);
    expect(after.dirty).toBe(shown === 'Typed');
  });
});

describe('edits of the command list', () => {
  it.each([
    ['down onto the last', 0, 2, ['b', 'c', 'a']],
    ['up onto the first', 2, 0, ['c', 'a', 'b']],
    ['onto its neighbour', 1, 2, ['a', 'c', 'b']],
    ['onto itself', 1, 1, ['a', 'b', 'c']],
  ])('moves an entry %s', (_what, from, to, order) => {
    expect(moveCommand(['a', 'b', 'c'], from, to)).toEqual(order);
  });

  it('duplicates right after the original, with its own id, name and time', () => {
    const list = [command('a', { params: { Value: '1' } }), command('b')];
    const now = new Date('2026-03-01T12:00:00.000Z');
    const next = duplicateAfter(list, 'a', now, 'Kopie');
    expect(next.map((c) => c.id)).toEqual(['a', `cmd_${now.getTime()}_dup`, 'b']);
    expect(next[1]).toMatchObject({ name: 'a (Kopie)', created: now.toISOString() });
    expect(next[1]!.params).not.toBe(list[0]!.params);
  });

  it('names a changed function and a new input as the editor says them', () => {
    const cut = command('c', {
      name: 'old',
      vmixInput: 'clip',
      inputKey: 'clip',
      inputTitle: 'Clip.mp4',
      thumbnail: 'data:old',
    });
    expect(changeFunction(cut, 'Fade', 'Input')).toMatchObject({
      vmixCommand: 'Fade',
      name: '🌅 Fade: Clip.mp4',
      description: 'Fade for Clip.mp4',
      apiCall: 'Function=Fade&Input=clip',
    });
    expect(changeFunction(command('x'), 'Pause', 'Input').name).toBe('⏸️ Pause: Input');

    // A still keeps the old picture when it has none and stores no duration of its own.
    expect(retarget(cut, still)).toMatchObject({
      name: '✂️ Cut: Logo.png',
      description: 'Cut to Logo.png',
      apiCall: 'Function=Cut&Input=still',
      inputKey: 'still',
      savedDurationMs: 0,
      thumbnail: 'data:old',
    });
    const picture = 'data:image/png;base64,eA==';
    const quickPlay = retarget(
      { ...cut, vmixCommand: 'QuickPlay' },
      { ...clip, thumbnail: picture },
    );
    expect(quickPlay).toMatchObject({
      name: '🎬 QuickPlay: Clip.mp4',
      savedDurationMs: 30_000,
      thumbnail: picture,
    });
    // An input's picture that is no picture is not copied into the plan.
    const unsafe = { ...clip, thumbnail: 'http://127.0.0.9:8088/track.png' };
    expect(retarget(cut, unsafe).thumbnail).toBe('data:old');
  });

  it.each([
    [[], 1],
    [[1, 2], 3],
    [[2, 5], 1],
    [[1, 2, 3, 4, 5, 6, 7, 8], 1],
  ])('adds an overlay on the lowest free channel (in use %j → %i)', (used, channel) => {
    expect(nextOverlayChannel(used.map((c) => ({ channel: c, inputKey: '' })))).toBe(channel);
  });
});
