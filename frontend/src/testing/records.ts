// Plan and vMix records for tests: every required field filled with a neutral value, the ones a
// test is about given as overrides.
import type { CueItem, VmixCommand } from '../model/plan';
import type { VmixInput } from '../model/vmix';

export function testCue(fields: Partial<CueItem> = {}): CueItem {
  return {
    id: 'cue_1',
    pos: 1,
    laenge: '05:00',
    zeit: '',
    zeit_bis: '',
    live_grafik: 'Opener',
    beitrag: '',
    sendeort: '',
    velmar_tv: '',
    vmix_effect: '',
    vmix_input: '',
    notes: '',
    technical_notes: '',
    ...fields,
  };
}

export function testInput(fields: Partial<VmixInput> = {}): VmixInput {
  return {
    key: 'k',
    number: 1,
    type: 'Video',
    title: 'Clip',
    state: 'Paused',
    duration: 0,
    position: 0,
    volume: 100,
    muted: false,
    ...fields,
  };
}

export function testCommand(id: string, fields: Partial<VmixCommand> = {}): VmixCommand {
  return {
    id,
    name: id,
    vmixCommand: 'Cut',
    vmixInput: '',
    description: '',
    category: '',
    apiCall: '',
    created: '',
    ...fields,
  };
}

/** Thumbnails a plan file may hold that are no pictures: each a URL the page would load. */
export const NO_PICTURES = [
  '/vmix/127.0.0.1:8088/api/?Function=FadeToBlack',
  'http://127.0.0.9:8088/track.png',
  'data:text/html;base64,PGI+',
  'javascript:alert(1)',
  'cam1.jpg',
];
