/**
 * The activity map names inputs by number in the keys of its per-input lines: `Input:3`,
 * `InputPreview:3`, `InputPlaying:3`, `InputPlayingSeq:3`, `InputVolume:3`, `InputAudio:3`,
 * `InputBusAAudio:3`, and `Overlay2:3` (input 3 on overlay channel 2).
 */
const INPUT_KEY = /^(?:Input[A-Za-z]*|Overlay\d+):(\d+)$/;

/** Every input number the activity map names. */
export function feedInputNumbers(acts: Readonly<Record<string, string>>): Set<number> {
  const numbers = new Set<number>();
  for (const key of Object.keys(acts)) {
    const m = INPUT_KEY.exec(key);
    if (m) numbers.add(Number(m[1]));
  }
  return numbers;
}

/**
 * The numbers the feed names that the input list lacks, sorted and joined ("6,7"); "" when it
 * knows them all. A vMix document replaced by one with more inputs shows here first: its new
 * inputs' lines arrive long before the next state read. The map keeps the keys of a run's
 * earlier documents, so after a read the same text may stay; the caller reads again only when
 * the text changes, never in a loop.
 */
export function unknownFeedInputs(
  acts: Readonly<Record<string, string>>,
  inputs: readonly { number: number }[],
): string {
  const known = new Set(inputs.map((input) => input.number));
  return [...feedInputNumbers(acts)]
    .filter((n) => !known.has(n))
    .sort((a, b) => a - b)
    .join(',');
}
