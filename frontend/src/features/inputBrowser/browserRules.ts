// The input browser's rules, apart from the view: what a search keeps, which kinds are open,
// the icons of a line, what a drag carries, which lines count as in view, the status line and
// when the thumbnail hint shows. Pure: the view hands in what it holds.
import { groupInputs, INPUT_KINDS, type InputKind } from '../../catalog/inputKinds';
import type { VmixInput, VmixListItem, VmixInstance } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';

/** The thumbnail cache's lifetime when the settings name none. */
export const DEFAULT_CACHE_MS = 300_000;
/** Below this the cache is kept by hand only ("manual only"). */
export const MANUAL_CACHE_BELOW_MS = 10_000;

/** The inputs whose title or type holds the text (any case), or whose number as text does. */
export function searchInputs<T extends Pick<VmixInput, 'title' | 'type' | 'number'>>(
  inputs: readonly T[],
  text: string,
): T[] {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return [...inputs];
  return inputs.filter(
    (input) =>
      (input.title ?? '').toLowerCase().includes(wanted) ||
      (input.type ?? '').toLowerCase().includes(wanted) ||
      String(input.number).includes(wanted),
  );
}

/** The kinds open at first: cameras only. */
export const INITIAL_OPEN: ReadonlySet<InputKind> = new Set(['cameras']);

/** One kind opened or closed; the other kinds stay as they were. */
export function toggleKind(open: ReadonlySet<InputKind>, kind: InputKind): Set<InputKind> {
  const next = new Set(open);
  if (next.has(kind)) next.delete(kind);
  else next.add(kind);
  return next;
}

/** "Expand all" opens all six kinds (empty ones too, so that a later input shows); "collapse all" none. */
export const allKinds = (open: boolean): Set<InputKind> => new Set(open ? INPUT_KINDS : []);

/** The groups of a section after the search, each with whether it is open. */
export function sectionGroups<T extends Pick<VmixInput, 'type' | 'title' | 'number'>>(
  inputs: readonly T[],
  search: string,
  open: ReadonlySet<InputKind>,
): Array<{ kind: InputKind; inputs: T[]; open: boolean }> {
  return groupInputs(searchInputs(inputs, search)).map((group) => ({
    ...group,
    open: open.has(group.kind),
  }));
}

const TYPE_ICONS: Array<[(type: string) => boolean, string]> = [
  [(t) => t.includes('camera'), '📹'],
  [(t) => t.includes('ndi'), '📡'],
  [(t) => ['videocall', 'zoom', 'teams', 'skype'].some((w) => t.includes(w)), '🎥'],
  [(t) => t.includes('srt'), '📡'],
  [(t) => ['video', 'movie', 'avi', 'mp4'].some((w) => t.includes(w)), '🎬'],
  [(t) => t.includes('replay'), '🔄'],
  [(t) => ['powerpoint', 'pptx', 'ppt'].some((w) => t.includes(w)), '📊'],
  [(t) => t.includes('title') || t.includes('xaml') || t === 'gt', '📝'],
  [(t) => ['image', 'photo', 'picture'].some((w) => t.includes(w)), '🖼️'],
  [(t) => t.includes('colour') || t.includes('color'), '🎨'],
  [(t) => t.includes('browser'), '🌐'],
  [(t) => t.includes('flash') || t.includes('stinger'), '✨'],
  [(t) => t.includes('virtual'), '🌐'],
  [(t) => ['audio', 'sound', 'wav', 'mp3'].some((w) => t.includes(w)), '🔊'],
];

/** The icon of an input's type (first match, lower case); ❓ without a type. */
export function typeIcon(type: string | undefined | null): string {
  const lower = (type ?? '').toLowerCase();
  if (!lower) return '❓';
  return TYPE_ICONS.find(([matches]) => matches(lower))?.[1] ?? '📄';
}

/** ⏸️ paused, ▶️ running, 🔁 loop, 🔇 muted, in that order. */
export function stateIcons(input: Pick<VmixInput, 'state' | 'loop' | 'muted'>): string[] {
  const icons: string[] = [];
  if (input.state === 'Paused') icons.push('⏸️');
  else if (input.state === 'Running') icons.push('▶️');
  if (input.loop) icons.push('🔁');
  if (input.muted) icons.push('🔇');
  return icons;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "HH:MM:SS" of a length in milliseconds. */
export function clockText(ms: number): string {
  const s = Math.floor(Math.max(0, ms) / 1000);
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

/** "m:ss" of an item's length in milliseconds. */
export function itemClock(ms: number): string {
  const s = Math.floor(Math.max(0, ms) / 1000);
  return `${Math.floor(s / 60)}:${two(s % 60)}`;
}

/** How a line is known to the visibility observer: "main_<number>" or "ads_<number>". */
export const lineId = (instance: VmixInstance, number: number): string => `${instance}_${number}`;

/**
 * The set of lines in view after the observer's report; the same set when the report changes
 * nothing (the observer reports a line again whenever it is watched anew, and a new set would
 * start the fetch round over). A new input list counts every line as in view (`allInView`)
 * until the observer says otherwise, so nothing waits for a scroll to be asked for.
 */
export function nextInView<S extends ReadonlySet<string>>(
  current: S,
  report: ReadonlyArray<{ id: string; visible: boolean }>,
): S | Set<string> {
  if (report.every(({ id, visible }) => current.has(id) === visible)) return current;
  const next = new Set(current);
  for (const { id, visible } of report) {
    if (visible) next.add(id);
    else next.delete(id);
  }
  return next;
}

export const allInView = (
  main: readonly Pick<VmixInput, 'number'>[],
  ads: readonly Pick<VmixInput, 'number'>[],
): Set<string> =>
  new Set([
    ...main.map((input) => lineId('main', input.number)),
    ...ads.map((input) => lineId('ads', input.number)),
  ]);

/** What a dragged input carries, as JSON text under each of the three types. */
export const DRAG_TYPES = ['text/plain', 'vmixInput', 'application/json'] as const;

const sourceOf = (instance: VmixInstance) => (instance === 'ads' ? 'vmix_ads' : 'vmix_main');

/** The key a dragged input goes by: its own, else "input_<n>" (main) or "ads_input_<n>". */
export const dragKey = (input: Pick<VmixInput, 'key' | 'number'>, instance: VmixInstance) =>
  input.key || `${instance === 'ads' ? 'ads_' : ''}input_${input.number}`;

/** An input's drag data: its fields, key, source and picture (null when it has none). */
export function inputDragData(
  input: VmixInput,
  instance: VmixInstance,
  picture: string | undefined,
): Record<string, unknown> {
  const fields: Partial<VmixInput> = { ...input };
  delete fields._rawXml; // the whole input's XML: no use to a drop, and large
  return {
    ...fields,
    key: dragKey(input, instance),
    source: sourceOf(instance),
    thumbnail: safePicture(input.thumbnail) ?? safePicture(picture) ?? null,
  };
}

/**
 * A video-list item's drag data. Its length is its own, else the one the thumbnail server
 * measured, else 0 (the drop then falls back to the input's or the default image length).
 */
export function itemDragData(
  input: VmixInput,
  item: VmixListItem,
  instance: VmixInstance,
  pictures: { item?: string; input?: string; learnedMs?: number },
): Record<string, unknown> {
  const own = Number(item.duration);
  const learned = Number(pictures.learnedMs);
  const itemDuration = own > 0 ? own : learned > 0 ? learned : 0;
  return {
    playlistItem: true,
    itemIndex: item.index,
    itemName: item.name,
    itemSource: item.source,
    itemDuration,
    parentInput: { key: input.key, number: input.number, title: input.title, type: input.type },
    key: dragKey(input, instance),
    number: input.number,
    title: input.title,
    type: input.type,
    source: sourceOf(instance),
    thumbnail:
      safePicture(pictures.item) ??
      safePicture(input.thumbnail) ??
      safePicture(pictures.input) ??
      null,
  };
}

export interface StatusFacts {
  mainMock: boolean;
  embeddedActive: boolean;
  cachedCount: number;
  cacheMs: number | undefined;
}

/** The status line's parts: where the pictures come from, how many are kept, for how long. */
export function statusLine(facts: StatusFacts): {
  source: 'mock' | 'active' | 'unreachable';
  count: number;
  minutes: number | null;
} {
  const source = facts.mainMock
    ? 'mock'
    : facts.embeddedActive || facts.cachedCount > 0
      ? 'active'
      : 'unreachable';
  const ms = facts.cacheMs ?? DEFAULT_CACHE_MS;
  return {
    source,
    count: facts.cachedCount,
    minutes: ms < MANUAL_CACHE_BELOW_MS ? null : Math.round(ms / 60_000),
  };
}

export interface HintFacts {
  mainConnected: boolean;
  mainMock: boolean;
  hideSetting: boolean;
  dismissed: boolean;
  cachedCount: number;
  embeddedActive: boolean;
  proxyHost: string;
  anyFailed: boolean;
}

/** Whether the hint on where preview images come from is shown. */
export function showThumbnailHint(f: HintFacts): boolean {
  return (
    f.mainConnected &&
    !f.mainMock &&
    !f.hideSetting &&
    !f.dismissed &&
    f.cachedCount === 0 &&
    !f.embeddedActive &&
    (!f.proxyHost.trim() || f.anyFailed)
  );
}

/** A line's quick actions: the vMix calls in order, with the pause between them. */
export type LineAction = 'preview' | 'cut' | 'restart';

export function actionCalls(
  action: LineAction,
  input: Pick<VmixInput, 'key' | 'number' | 'type'>,
): Array<{ fn: string; params: Record<string, string>; waitMs?: number }> {
  const number = String(input.number);
  if (action === 'preview') return [{ fn: 'PreviewInput', params: { Input: number } }];
  if (action === 'cut') return [{ fn: 'Cut', params: { Input: number } }];
  if ((input.type ?? '').toLowerCase() === 'videolist') {
    const target = input.key || number;
    return [
      { fn: 'SelectIndex', params: { Input: target, Value: '1' }, waitMs: 80 },
      { fn: 'Restart', params: { Input: target } },
    ];
  }
  return [{ fn: 'Restart', params: { Input: number } }];
}

/** The base name of a path, either separator. */
export const baseName = (path: string): string => path.split(/[\\/]/).pop() ?? path;

/** The wait before the next try after the n-th failure (n from 1): 2 s, 5 s, 10 s, then 20 s. */
export function retryDelayMs(failures: number): number {
  const steps = [2000, 5000, 10000, 20000];
  return steps[Math.min(Math.max(failures, 1), steps.length) - 1]!;
}

/**
 * The item lengths in the thumbnail server's items.json text, by index; only positive ones.
 * null when the text is no such answer or names no item (then it is asked again later).
 */
export function parseListItems(text: string): Record<number, number> | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const items = (value as { items?: unknown } | null)?.items;
  if (!Array.isArray(items) || items.length === 0) return null;
  const lengths: Record<number, number> = {};
  for (const item of items as Array<{ index?: unknown; durationMs?: unknown }>) {
    const index = Number(item?.index);
    const ms = Number(item?.durationMs);
    if (Number.isInteger(index) && index > 0 && Number.isFinite(ms) && ms > 0) lengths[index] = ms;
  }
  return lengths;
}

/** The learned lengths the plan header does not hold yet (or holds with another value). */
export function lengthsToSave(
  learned: Record<number, number>,
  known: Record<string, number> | undefined,
): Record<number, number> | null {
  const changed = Object.entries(learned).filter(([index, ms]) => known?.[index] !== ms);
  return changed.length > 0 ? Object.fromEntries(changed.map(([i, ms]) => [Number(i), ms])) : null;
}

/**
 * The video lists whose item lengths are known neither from the plan header nor from the item,
 * with those items' indices: what a mock save measures first.
 */
export function missingItemLengths(
  inputs: readonly VmixInput[],
  known: Record<string, Record<string, number>> | undefined,
): Array<{ key: string; title: string; indices: number[] }> {
  const lists: Array<{ key: string; title: string; indices: number[] }> = [];
  for (const input of inputs) {
    if ((input.type ?? '').toLowerCase() !== 'videolist' || !input.key || !input.items?.length)
      continue;
    const header = known?.[input.key];
    const indices = input.items
      .filter((item) => !(Number(item.duration) > 0) && !(Number(header?.[item.index]) > 0))
      .map((item) => item.index);
    if (indices.length > 0) lists.push({ key: input.key, title: input.title, indices });
  }
  return lists;
}
