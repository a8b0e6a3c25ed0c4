// The UI's one store of input preview images, shared by the input browser, the command builder
// and the cue editor. Images are data URLs from the backend's thumbnail operations; entries
// expire by age when read.
import type { VmixInput } from '../model/vmix';
import { isSafePicture } from './picture';

/** How old an entry may be when a caller names no age of its own. */
export const DEFAULT_MAX_AGE_MS = 60_000;

export interface ThumbnailCache {
  /**
   * Stores `dataUrl` under `key` with the current time; an empty key, or a value that is no
   * picture (`isSafePicture`), is ignored.
   */
  set(key: string, dataUrl: string): void;
  /** The entry when younger than `maxAgeMs`; an older one is deleted and nothing returned. */
  get(key: string, maxAgeMs?: number): string | undefined;
  /** The entry of the key mapped to that input number and instance, else "<main|ads>_<number>". */
  getForInput(number: number, isAds?: boolean, maxAgeMs?: number): string | undefined;
  getCacheKey(number: number, isAds: boolean): string;
  updateKeyMapping(key: string, number: number, isAds: boolean): void;
  setKeyMappings(inputs: readonly Pick<VmixInput, 'key' | 'number'>[], isAds: boolean): void;
  getNumberForKey(key: string): { number: number; isAds: boolean } | undefined;
  clear(): void;
  size(): number;
  debug(): void;
  /**
   * Called after every change (a picture stored, the cache cleared), so that a view drawing a
   * cached picture can look again; returns the unsubscribe.
   */
  subscribe(listener: () => void): () => void;
}

/** How long a cached picture counts as fresh before it is fetched again. */
export const DEFAULT_LIFETIME_MS = 300_000;

/**
 * The cache lifetime the setting `thumbnail_cache_duration` gives: absent 300000 ms; below
 * 10000 ms pictures are renewed on request only, so they never go stale on their own.
 */
export function cacheLifetimeMs(setting: number | null | undefined): number {
  const value =
    typeof setting === 'number' && Number.isFinite(setting) ? setting : DEFAULT_LIFETIME_MS;
  return value < 10_000 ? Infinity : value;
}

export function createThumbnailCache(now: () => number = () => Date.now()): ThumbnailCache {
  const entries = new Map<string, { dataUrl: string; timestamp: number }>();
  const keyMap = new Map<string, { number: number; isAds: boolean }>();
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const listener of [...listeners]) listener();
  };

  const cache: ThumbnailCache = {
    set(key, dataUrl) {
      if (!key || !isSafePicture(dataUrl)) return;
      const before = entries.get(key)?.dataUrl;
      entries.set(key, { dataUrl, timestamp: now() });
      if (before !== dataUrl) changed();
    },
    get(key, maxAgeMs = DEFAULT_MAX_AGE_MS) {
      const entry = entries.get(key);
      if (!entry) return undefined;
      if (now() - entry.timestamp >= maxAgeMs) {
        entries.delete(key);
        return undefined;
      }
      return entry.dataUrl;
    },
    getForInput(number, isAds = false, maxAgeMs = DEFAULT_MAX_AGE_MS) {
      for (const [key, mapped] of keyMap) {
        if (mapped.number !== number || mapped.isAds !== isAds) continue;
        const found = cache.get(key, maxAgeMs);
        if (found) return found;
      }
      return cache.get(cache.getCacheKey(number, isAds), maxAgeMs);
    },
    getCacheKey: (number, isAds) => `${isAds ? 'ads' : 'main'}_${number}`,
    updateKeyMapping(key, number, isAds) {
      if (key) keyMap.set(key, { number, isAds });
    },
    setKeyMappings(inputs, isAds) {
      for (const input of inputs) cache.updateKeyMapping(input.key, input.number, isAds);
    },
    getNumberForKey: (key) => keyMap.get(key),
    clear() {
      entries.clear();
      keyMap.clear();
      changed();
    },
    size: () => entries.size,
    debug() {
      console.debug('thumbnail cache', {
        entries: [...entries].map(([key, e]) => ({ key, ageMs: now() - e.timestamp })),
        keyMap: Object.fromEntries(keyMap),
      });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
  return cache;
}

declare global {
  interface Window {
    vmixThumbnailCache?: ThumbnailCache;
  }
}

/** The cache of the whole UI, also reachable as `window.vmixThumbnailCache`. */
export const thumbnailCache: ThumbnailCache = createThumbnailCache();
if (typeof window !== 'undefined') window.vmixThumbnailCache = thumbnailCache;
