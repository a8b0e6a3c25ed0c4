import { describe, expect, it, vi } from 'vitest';
import type { Plan } from '../../model/plan';
import { testCommand, testCue, NO_PICTURES } from '../../testing/records';
import {
  commandPictureKey,
  mergePlanPictures,
  missingPictureKeys,
  refreshAttempts,
} from '../planPictures';
import { prefetchThumbnails } from '../prefetch';
import { cacheLifetimeMs, createThumbnailCache } from '../thumbnailCache';
import { cachedCommandPicture } from '../usePlanPictures';

const pic = (bytes: string) => `data:image/jpeg;base64,${btoa(bytes)}`;

const plan = (cues: Plan['cues']): Plan => ({
  name: 'Show',
  description: '',
  header: {} as Plan['header'],
  cues,
});

/** A promise the test settles itself, to hold a fetch open. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('which input a stored command shows', () => {
  it.each([
    [
      'its input data key',
      { vmixInputData: { key: 'data-key', number: 3 }, inputKey: 'k' },
      'data-key',
    ],
    ['its inputKey when the data has no key', { vmixInputData: { number: 3 }, inputKey: 'k' }, 'k'],
    ['the data number, whole, without any key', { vmixInputData: { key: ' ', number: 4 } }, '4'],
    ['nothing without input data', { inputKey: 'k' }, ''],
    ['nothing when the data is no record', { vmixInputData: 'k', inputKey: 'k' }, ''],
  ])('%s', (_what, fields, key) => {
    expect(commandPictureKey(testCommand('c', fields))).toBe(key);
  });

  it('counts the fetches of a refresh and lists the inputs whose pictures the plan lacks', () => {
    const open = plan([
      testCue({
        id: 'a',
        vmixCommands: [
          testCommand('stored', { vmixInputData: { key: 'k1' }, thumbnail: pic('1') }),
          testCommand('bad-picture', { vmixInputData: { key: 'k2' }, thumbnail: NO_PICTURES[0] }),
          testCommand('same-input', { vmixInputData: { key: 'k2' } }),
          testCommand('no-data', { inputKey: 'k3' }),
          testCommand('http', { vmixCommand: 'HTTPRequest' }),
        ],
        transportButtons: [
          { id: 'b1', commandId: 'Play', name: 'Play', icon: '▶', category: '', inputNumber: 2 },
          { id: 'b2', commandId: 'Play', name: 'Play', icon: '▶', category: '', inputNumber: 0 },
        ],
      }),
    ]);
    // k1, k2 and input 2 of the button: each input once.
    expect(refreshAttempts(open)).toBe(3);
    expect(missingPictureKeys(open)).toEqual(['k2']);
    expect(missingPictureKeys(null)).toEqual([]);
  });
});

describe('the pictures of a plan-wide refresh', () => {
  const before = plan([
    testCue({
      id: 'a',
      live_grafik: 'Opener',
      vmixCommands: [testCommand('a1', { vmixInputData: { key: 'k1' } })],
      transportButtons: [
        { id: 'b1', commandId: 'Play', name: 'Play', icon: '▶', category: '', inputKey: 'k1' },
      ],
    }),
    testCue({ id: 'gone', vmixCommands: [testCommand('g1', { vmixInputData: { key: 'k1' } })] }),
    testCue({ id: 'still', vmixCommands: [testCommand('s1', { vmixInputData: { key: 'k2' } })] }),
  ]);
  // The backend's answer: the plan as the refresh began, with pictures on everything.
  const answer = plan(
    before.cues.map((cue) => ({
      ...cue,
      vmixCommands: cue.vmixCommands?.map((c) => ({ ...c, thumbnail: pic(c.id) })),
      transportButtons: cue.transportButtons?.map((b) => ({ ...b, thumbnail: pic(b.id) })),
    })),
  );

  it('keeps every edit made meanwhile and takes only the pictures', () => {
    // Meanwhile: cue a renamed and given a command, cue "gone" deleted, the header changed.
    const edited: Plan = {
      ...before,
      header: { ...before.header, sendung: 'Late title' },
      cues: [
        {
          ...before.cues[0]!,
          live_grafik: 'Renamed',
          vmixCommands: [
            { ...before.cues[0]!.vmixCommands![0]!, name: 'Renamed command' },
            testCommand('a2', { vmixInputData: { key: 'k3' } }),
          ],
        },
        before.cues[2]!,
        testCue({ id: 'new', vmixCommands: [testCommand('n1', { vmixInputData: { key: 'k1' } })] }),
      ],
    };
    const { plan: merged, changed } = mergePlanPictures(edited, answer);
    expect(changed).toBe(3);
    expect(merged.header.sendung).toBe('Late title');
    expect(merged.cues.map((c) => c.id)).toEqual(['a', 'still', 'new']);
    const [a, still, added] = merged.cues;
    expect(a!.live_grafik).toBe('Renamed');
    expect(a!.vmixCommands!.map((c) => [c.id, c.name, c.thumbnail])).toEqual([
      ['a1', 'Renamed command', pic('a1')],
      ['a2', 'a2', undefined],
    ]);
    expect(a!.transportButtons![0]!.thumbnail).toBe(pic('b1'));
    expect(still!.vmixCommands![0]!.thumbnail).toBe(pic('s1'));
    // A cue the refresh never saw stays the very object it was.
    expect(added).toBe(edited.cues[2]);
  });

  it('takes no value that is no picture and leaves a plan without new pictures as it was', () => {
    const hostile = plan(
      before.cues.map((cue, i) => ({
        ...cue,
        vmixCommands: cue.vmixCommands?.map((c) => ({ ...c, thumbnail: NO_PICTURES[i] })),
      })),
    );
    const { plan: merged, changed } = mergePlanPictures(before, hostile);
    expect(changed).toBe(0);
    expect(merged).toBe(before);
    // A second refresh with the same pictures changes nothing either.
    const once = mergePlanPictures(before, answer).plan;
    expect(mergePlanPictures(once, answer)).toEqual({ plan: once, changed: 0 });
  });
});

describe('the central cache over time', () => {
  it.each([
    ['absent', undefined, 300_000],
    ['ten minutes', 600_000, 600_000],
    ['exactly 10 s', 10_000, 10_000],
    ['below 10 s: renewed on request only', 5_000, Infinity],
    ['zero', 0, Infinity],
  ])('lasts as the setting says when %s', (_what, setting, lifetime) => {
    expect(cacheLifetimeMs(setting)).toBe(lifetime);
  });

  it('tells its readers when a picture arrives or the cache empties, not for the same one', () => {
    const cache = createThumbnailCache(() => 0);
    const listener = vi.fn();
    const off = cache.subscribe(listener);
    cache.set('k', pic('a'));
    cache.set('k', pic('a'));
    cache.set('', pic('b'));
    cache.set('k', NO_PICTURES[1]!);
    expect(listener).toHaveBeenCalledTimes(1);
    cache.clear();
    expect(listener).toHaveBeenCalledTimes(2);
    off();
    cache.set('k', pic('c'));
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it("shows a command's own picture, its input's, else a cached one of any age by key or number", () => {
    let now = 0;
    const cache = createThumbnailCache(() => now);
    cache.set('k1', pic('cached-k1'));
    cache.set('ads_7', pic('ads-7'));
    now = 10 * 3_600_000;
    const data = (fields: object) => ({ vmixInputData: fields });
    expect(
      cachedCommandPicture(
        testCommand('own', { thumbnail: pic('own'), ...data({ key: 'k1' }) }),
        undefined,
        cache,
      ),
    ).toBe(pic('own'));
    expect(
      cachedCommandPicture(
        testCommand('input', data({ key: 'k1' })),
        { thumbnail: pic('input') },
        cache,
      ),
    ).toBe(pic('input'));
    expect(
      cachedCommandPicture(
        testCommand('key', { thumbnail: NO_PICTURES[0], ...data({ key: 'k1' }) }),
        undefined,
        cache,
      ),
    ).toBe(pic('cached-k1'));
    expect(
      cachedCommandPicture(
        testCommand('ads', { vmixInput: 'ads_x', ...data({ key: 'x', number: 7 }) }),
        undefined,
        cache,
      ),
    ).toBe(pic('ads-7'));
    expect(
      cachedCommandPicture(testCommand('main-7', data({ key: 'x', number: 7 })), undefined, cache),
    ).toBeUndefined();
  });
});

describe('the prefetch', () => {
  it('fetches the stale and missing pictures, four at a time, and counts what it stored', async () => {
    let now = 0;
    const cache = createThumbnailCache(() => now);
    cache.set('fresh', pic('fresh'));
    cache.set('stale', pic('old'));
    now = 200_000;
    cache.set('fresh', pic('fresh'));
    now = 300_000;
    const open = new Map<string, ReturnType<typeof deferred<string>>>();
    let most = 0;
    const fetchSnapshot = vi.fn((key: string) => {
      const d = deferred<string>();
      open.set(key, d);
      most = Math.max(most, [...open.values()].length);
      return d.promise.finally(() => open.delete(key));
    });
    const keys = ['fresh', 'stale', 'a', 'b', 'c', 'd', 'e', 'a', ''];
    const done = prefetchThumbnails(keys, { fetchSnapshot, maxAgeMs: 150_000, cache });
    await Promise.resolve();
    expect([...open.keys()]).toEqual(['stale', 'a', 'b', 'c']);
    open.get('stale')!.resolve(pic('new'));
    open.get('a')!.reject(new Error('thumbnail server returned status 503'));
    open.get('b')!.resolve('<html>not a picture</html>');
    await vi.waitFor(() => expect(open.has('e')).toBe(true));
    for (const d of [...open.values()]) d.resolve(pic('later'));
    expect(await done).toBe(4);
    expect(most).toBe(4);
    expect(fetchSnapshot.mock.calls.map(([key]) => key)).toEqual([
      'stale',
      'a',
      'b',
      'c',
      'd',
      'e',
    ]);
    expect(cache.get('stale')).toBe(pic('new'));
    expect(cache.get('a', Infinity)).toBeUndefined();
    expect(cache.get('b', Infinity)).toBeUndefined();
  });

  it('asks once for a picture a second prefetch wants while the first is fetching it', async () => {
    const cache = createThumbnailCache(() => 0);
    const answer = deferred<string>();
    const fetchSnapshot = vi.fn(() => answer.promise);
    const first = prefetchThumbnails(['k'], { fetchSnapshot, cache });
    const second = prefetchThumbnails(['k'], { fetchSnapshot, cache });
    answer.resolve(pic('k'));
    expect(await first).toBe(1);
    await second;
    expect(fetchSnapshot).toHaveBeenCalledTimes(1);
    expect(cache.get('k')).toBe(pic('k'));
  });
});
