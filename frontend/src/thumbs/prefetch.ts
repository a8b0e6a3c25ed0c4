import { thumbnailCache, type ThumbnailCache } from './thumbnailCache';
import { isSafePicture } from './picture';

export interface PrefetchOptions {
  /** The backend's `FetchSnapshotFromProxy(key)`: a data URL. */
  fetchSnapshot: (key: string) => Promise<string>;
  /** A cached picture younger than this is kept; older ones are fetched again. */
  maxAgeMs?: number;
  /** Fetches at a time: the thumbnail server makes each picture through vMix, one tool at a time. */
  parallel?: number;
  cache?: ThumbnailCache;
}

/** Fetches under way per cache: a second prefetch waits for the first one's answer. */
const underWay = new WeakMap<ThumbnailCache, Map<string, Promise<boolean>>>();

/**
 * Fetches the pictures of `keys` that the cache has no fresh entry for, at most `parallel` at
 * a time, and stores each answer that is a picture. A failed or slow fetch holds up only its
 * own worker and is otherwise ignored (the view shows its placeholder). Resolves to the number
 * of pictures stored.
 */
export async function prefetchThumbnails(
  keys: Iterable<string>,
  { fetchSnapshot, maxAgeMs = 300_000, parallel = 4, cache = thumbnailCache }: PrefetchOptions,
): Promise<number> {
  const wanted = [...new Set(keys)].filter((key) => key && !cache.get(key, maxAgeMs));
  const pending = underWay.get(cache) ?? new Map<string, Promise<boolean>>();
  underWay.set(cache, pending);
  const fetchOne = async (key: string): Promise<boolean> => {
    try {
      const dataUrl = await fetchSnapshot(key);
      if (!isSafePicture(dataUrl)) return false;
      cache.set(key, dataUrl);
      return true;
    } catch {
      // A missing picture: the placeholder stays.
      return false;
    }
  };
  let next = 0;
  let stored = 0;
  const worker = async () => {
    while (next < wanted.length) {
      const key = wanted[next++]!;
      const running = pending.get(key);
      if (running) {
        await running;
        continue;
      }
      const fetching = fetchOne(key).finally(() => pending.delete(key));
      pending.set(key, fetching);
      if (await fetching) stored++;
    }
  };
  const workers = Math.max(1, Math.min(parallel, wanted.length));
  await Promise.all(Array.from({ length: workers }, worker));
  return stored;
}
