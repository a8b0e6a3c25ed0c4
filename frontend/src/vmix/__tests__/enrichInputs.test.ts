import { describe, expect, it } from 'vitest';
import type { VmixInput, VmixListItem } from '../../model/vmix';
import { enrichInputs, mergeMeasuredDurations, type VideoListDurations } from '../enrichInputs';

function input(fields: Partial<VmixInput>): VmixInput {
  return {
    key: '',
    number: 1,
    type: 'VideoList',
    title: '',
    state: 'Paused',
    duration: 0,
    position: 0,
    volume: 100,
    muted: false,
    ...fields,
  };
}

const items = (...durations: Array<number | undefined>): VmixListItem[] =>
  durations.map((duration, i) => ({
    index: i + 1,
    source: `clip${i + 1}.mp4`,
    name: `clip${i + 1}.mp4`,
    ...(duration === undefined ? {} : { duration }),
  }));

const itemDurations = (result: VmixInput[]) => result.map((i) => i.items?.map((it) => it.duration));

interface Case {
  name: string;
  input: VmixInput;
  stored: VideoListDurations;
  expected: Array<number | undefined>;
}

describe('enrichInputs', () => {
  it.each<Case>([
    {
      name: 'by key, only items without a positive length',
      input: input({ key: 'k1', number: 5, items: items(undefined, 0, -1, 7000) }),
      stored: { k1: { '1': 1000, '2': 2000, '3': 3000, '4': 4000 } },
      expected: [1000, 2000, 3000, 7000],
    },
    {
      name: 'by number as text when the key has no entry',
      input: input({ key: 'k1', number: 5, items: items(undefined, undefined) }),
      stored: { '5': { '2': 2500 } },
      expected: [undefined, 2500],
    },
    {
      name: 'the key entry wins over the number entry',
      input: input({ key: 'k1', number: 5, items: items(undefined) }),
      stored: { k1: { '1': 1000 }, '5': { '1': 9999 } },
      expected: [1000],
    },
    {
      name: 'type in any case',
      input: input({ key: 'k1', type: 'VIDEOLIST', items: items(undefined) }),
      stored: { k1: { '1': 1000 } },
      expected: [1000],
    },
    {
      name: 'other input types stay as they are',
      input: input({ key: 'k1', type: 'Video', items: items(undefined) }),
      stored: { k1: { '1': 1000 } },
      expected: [undefined],
    },
    {
      name: 'stored values that are no length are not used',
      input: input({ key: 'k1', items: items(undefined, undefined) }),
      stored: { k1: { '1': 0, '2': Number.NaN } },
      expected: [undefined, undefined],
    },
  ])('$name', ({ input: original, stored, expected }) => {
    const before = structuredClone(original);
    const result = enrichInputs([original], stored);
    expect(itemDurations(result)).toEqual([expected]);
    expect(original).toEqual(before);
  });

  it('returns the inputs unchanged without stored durations', () => {
    const inputs = [input({ key: 'k1', items: items(undefined) })];
    expect(enrichInputs(inputs, undefined)).toEqual(inputs);
  });
});

describe('mergeMeasuredDurations', () => {
  it('merges positive lengths into the entry of the input and leaves the rest', () => {
    const header = {
      sendung: 'Show',
      videoListDurations: { k1: { '1': 1000, '2': 2000 }, other: { '1': 5 } },
    };
    const before = structuredClone(header);
    const merged = mergeMeasuredDurations(header, 'k1', { 2: 2200, 3: 0, 4: 4000 });
    expect(merged).toEqual({
      sendung: 'Show',
      videoListDurations: { k1: { '1': 1000, '2': 2200, '4': 4000 }, other: { '1': 5 } },
    });
    expect(header).toEqual(before);
  });

  it('starts the map when the header has none', () => {
    expect(mergeMeasuredDurations({}, 'k9', { 1: 300 })).toEqual({
      videoListDurations: { k9: { '1': 300 } },
    });
  });
});
