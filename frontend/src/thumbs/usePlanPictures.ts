// The timeline's pictures: each command shows its stored picture, else the cached picture of its
// input, which arrives when the plan-wide prefetch (or the input browser) has fetched it.
import { useCallback, useEffect, useMemo, useSyncExternalStore } from 'react';
import type { Plan, VmixCommand } from '../model/plan';
import { useServices } from '../ui/services';
import { commandPictureKey, missingPictureKeys } from './planPictures';
import { commandPicture } from './picture';
import { prefetchThumbnails } from './prefetch';
import { thumbnailCache, type ThumbnailCache } from './thumbnailCache';

/**
 * The picture a command shows: its own, else its input's, else the cached one of its input (by
 * key, else by number), of any age: an old picture beats the placeholder. Re-renders only when
 * that picture changes.
 */
export function cachedCommandPicture(
  command: VmixCommand,
  input: { thumbnail?: string } | undefined,
  cache: ThumbnailCache = thumbnailCache,
): string | undefined {
  const stored = commandPicture(command, input);
  if (stored) return stored;
  const key = commandPictureKey(command);
  const byKey = key ? cache.get(key, Infinity) : undefined;
  if (byKey) return byKey;
  const data = command.vmixInputData as { number?: unknown; source?: unknown } | undefined;
  if (typeof data?.number !== 'number') return undefined;
  const isAds = command.vmixInput?.startsWith('ads_') || data.source === 'vmix_ads';
  return cache.getForInput(data.number, isAds, Infinity);
}

const subscribeToCache = (listener: () => void) => thumbnailCache.subscribe(listener);

export function useCommandPicture(
  command: VmixCommand,
  input: { thumbnail?: string } | undefined,
): string | undefined {
  const read = useCallback(() => cachedCommandPicture(command, input), [command, input]);
  return useSyncExternalStore(subscribeToCache, read);
}

/**
 * Fetches ahead, four at a time, the pictures of the plan's commands that store none, whenever
 * that set of inputs changes or the cache lifetime passes. Nothing runs while `enabled` is off
 * (the thumbnail server disabled, or pictures only on hover).
 */
export function usePlanPrefetch(plan: Plan | null, enabled: boolean, lifetimeMs: number): void {
  const { bridge } = useServices();
  const keys = useMemo(() => missingPictureKeys(plan), [plan]);
  const signature = keys.join('\n');
  useEffect(() => {
    if (!enabled || !signature) return;
    let stopped = false;
    const wanted = signature.split('\n');
    const run = () =>
      void prefetchThumbnails(wanted, {
        fetchSnapshot: (key) =>
          stopped
            ? Promise.reject(new Error('stopped'))
            : bridge.call('FetchSnapshotFromProxy', key),
        maxAgeMs: lifetimeMs,
      });
    run();
    const timer = Number.isFinite(lifetimeMs) ? setInterval(run, lifetimeMs) : undefined;
    return () => {
      stopped = true;
      if (timer) clearInterval(timer);
    };
  }, [bridge, enabled, signature, lifetimeMs]);
}
