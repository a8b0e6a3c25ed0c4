// List-item play lengths that vMix does not publish: the plan header keeps the
// measured ones (`videoListDurations`: input key or number as text → item
// index as text → ms), and the views get them filled into the input lists.

import type { VmixInput } from '../model/vmix';

export type VideoListDurations = Record<string, Record<string, number>>;

function usable(ms: unknown): ms is number {
  return typeof ms === 'number' && Number.isFinite(ms) && ms > 0;
}

/**
 * Fills the item durations of every video list input from the stored
 * measurements. An item keeps a duration it already has; inputs and items
 * are copied, never changed in place.
 */
export function enrichInputs(
  inputs: readonly VmixInput[],
  videoListDurations: VideoListDurations | undefined,
): VmixInput[] {
  if (!videoListDurations) return [...inputs];
  return inputs.map((input) => {
    if (input.type.toLowerCase() !== 'videolist' || !input.items) return input;
    const byIndex =
      (input.key ? videoListDurations[input.key] : undefined) ??
      videoListDurations[String(input.number)];
    if (!byIndex) return input;
    return {
      ...input,
      items: input.items.map((item) => {
        if (usable(item.duration)) return item;
        const ms = byIndex[String(item.index)];
        return usable(ms) ? { ...item, duration: ms } : item;
      }),
    };
  });
}

/**
 * The header with every positive measured duration merged into
 * `videoListDurations[inputKey]`; stored values of other items stay.
 */
export function mergeMeasuredDurations<H extends { videoListDurations?: VideoListDurations }>(
  header: H,
  inputKey: string,
  durations: Readonly<Record<number | string, number>>,
): H {
  const all = header.videoListDurations ?? {};
  const merged: Record<string, number> = { ...all[inputKey] };
  for (const [index, ms] of Object.entries(durations)) {
    if (usable(ms)) merged[index] = ms;
  }
  return { ...header, videoListDurations: { ...all, [inputKey]: merged } };
}
