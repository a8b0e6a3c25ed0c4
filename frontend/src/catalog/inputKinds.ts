import type { VmixInput } from '../model/vmix';

// The kinds every input selector groups vMix inputs by, in the order the groups are listed.
export const INPUT_KINDS = [
  'cameras',
  'videos',
  'presentations',
  'graphics',
  'audio',
  'other',
] as const;

export type InputKind = (typeof INPUT_KINDS)[number];

const has = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

const AUDIO_TYPES = ['audio', 'wav', 'mp3', 'sound'];

/** The kind of an input from its type and title (lower case, first rule that matches wins). */
export function inputKind(input: Pick<VmixInput, 'type' | 'title'>): InputKind {
  const type = (input.type ?? '').toLowerCase();
  const title = (input.title ?? '').toLowerCase();
  if (has(type, ['camera', 'ndi', 'videocall', 'srt']) || title.includes('cam')) return 'cameras';
  if (has(type, ['video', 'movie', 'avi', 'mp4', 'replay'])) return 'videos';
  if (has(type, ['powerpoint', 'pptx', 'ppt'])) return 'presentations';
  if (
    has(type, [
      'title',
      'xaml',
      'graphic',
      'image',
      'photo',
      'colour',
      'color',
      'browser',
      'flash',
      'stinger',
      'virtual',
    ]) ||
    type === 'gt' ||
    title.includes('graphic')
  )
    return 'graphics';
  if (has(type, AUDIO_TYPES)) return 'audio';
  return 'other';
}

/** The inputs by kind, each kind sorted by input number; kinds without inputs are left out. */
export function groupInputs<T extends Pick<VmixInput, 'type' | 'title' | 'number'>>(
  inputs: readonly T[],
): Array<{ kind: InputKind; inputs: T[] }> {
  return INPUT_KINDS.map((kind) => ({
    kind,
    inputs: inputs.filter((input) => inputKind(input) === kind).sort((a, b) => a.number - b.number),
  })).filter((group) => group.inputs.length > 0);
}

/**
 * The groups of an overlay channel's input selector: audio inputs are set aside before the
 * inputs are classified, so a microphone titled "Cam 2 Mic" is not offered among the cameras and
 * no audio group appears.
 */
export function groupOverlayInputs<T extends Pick<VmixInput, 'type' | 'title' | 'number'>>(
  inputs: readonly T[],
): Array<{ kind: Exclude<InputKind, 'audio'>; inputs: T[] }> {
  const visual = inputs.filter((input) => !has((input.type ?? '').toLowerCase(), AUDIO_TYPES));
  return groupInputs(visual).filter(
    (group): group is { kind: Exclude<InputKind, 'audio'>; inputs: T[] } => group.kind !== 'audio',
  );
}

/** The instance an input of a selector comes from. */
export type InputSource = 'main' | 'ads';

/** What a command stores as its input: the key, else the number as text. */
export const inputValue = (input: Pick<VmixInput, 'key' | 'number'>): string =>
  input.key || String(input.number);

/** A selector option's value, unique across both instances. */
export const inputOptionValue = (source: InputSource, input: Pick<VmixInput, 'key' | 'number'>) =>
  `${source}:${inputValue(input)}`;

/** "<number>: <title> (<type>)", " - <state>" unless running; ads inputs lead with "A". */
export function inputOptionLabel(input: VmixInput, source: InputSource): string {
  const state = input.state && input.state !== 'Running' ? ` - ${input.state}` : '';
  return `${source === 'ads' ? 'A' : ''}${input.number}: ${input.title} (${input.type})${state}`;
}

/** The input an option value names, with its instance. */
export function findInputOption(
  value: string,
  main: readonly VmixInput[],
  ads: readonly VmixInput[],
): { input: VmixInput; source: InputSource } | undefined {
  const colon = value.indexOf(':');
  if (colon < 0) return undefined;
  const source = value.slice(0, colon);
  const wanted = value.slice(colon + 1);
  if (source !== 'main' && source !== 'ads') return undefined;
  const input = (source === 'ads' ? ads : main).find((i) => inputValue(i) === wanted);
  return input ? { input, source } : undefined;
}

/** The inputs a selector offers: video lists only for the list functions. */
export function offeredInputs<T extends Pick<VmixInput, 'type'>>(
  inputs: readonly T[],
  listOnly: boolean,
): readonly T[] {
  return listOnly ? inputs.filter((i) => (i.type ?? '').toLowerCase() === 'videolist') : inputs;
}

/**
 * How an input plays once a command puts it up, by its vMix `type` (compared in lower case):
 * - `clip`: a file that plays for a length and ends — a video or audio file, the chosen item of a
 *   list, an image sequence. Its `duration` is the play time.
 * - `live`: everything else vMix reports — cameras and captures, NDI, streams, calls, the replay
 *   input, colours, blanks, titles, virtual sets, browsers, mixes, delays — and the stills
 *   (images, photo slide shows, presentations). None of them ends by itself, and a `duration`
 *   they report is something else: the replay input's is the length of its recording.
 * - `unknown`: no type known (an old command without its input's data, an input vMix no longer
 *   has): the command plays for what it stored, as it always did.
 */
export type PlayKind = 'clip' | 'live' | 'unknown';

const CLIP_TYPES: ReadonlySet<string> = new Set([
  'video',
  'audiofile',
  'videolist',
  'imagesequence',
]);

export function playKind(type: string | undefined | null): PlayKind {
  const lower = (type ?? '').trim().toLowerCase();
  if (lower === '' || lower === 'unknown') return 'unknown';
  return CLIP_TYPES.has(lower) ? 'clip' : 'live';
}
