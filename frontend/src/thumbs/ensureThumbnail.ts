import type { VmixInput } from '../model/vmix';
import { safePicture } from './picture';
import { thumbnailCache, type ThumbnailCache } from './thumbnailCache';

export interface EnsureThumbnailDeps {
  /** The setting `snapshot_proxy_enabled`: without it nothing is fetched. */
  snapshotProxyEnabled: boolean;
  /** The backend's `FetchSnapshotFromProxy(key)`: a data URL. */
  fetchSnapshot: (key: string) => Promise<string>;
  cache?: ThumbnailCache;
}

/** Whether an input belongs to the ads instance: by its value's prefix or the source it was dragged from. */
export function isAdsInput(value: string, input?: { source?: unknown }): boolean {
  return value.startsWith('ads_') || input?.source === 'vmix_ads';
}

/**
 * The preview image of an input: its own, else the cached one by key, else by number (of its
 * instance), else — with the thumbnail server enabled and a key to ask for — one fetched from the
 * server and kept in the cache. Any age will do: an old picture beats none in a form. A fetch
 * that fails leaves the input without a picture.
 */
export async function ensureThumbnail(
  input: Pick<VmixInput, 'key' | 'number' | 'thumbnail'>,
  isAds: boolean,
  deps: EnsureThumbnailDeps,
): Promise<string | undefined> {
  const own = safePicture(input.thumbnail);
  if (own) return own;
  const cache = deps.cache ?? thumbnailCache;
  const cached =
    (input.key ? cache.get(input.key, Infinity) : undefined) ??
    cache.getForInput(input.number, isAds, Infinity);
  if (cached) return cached;
  if (!deps.snapshotProxyEnabled || !input.key) return undefined;
  try {
    const dataUrl = safePicture(await deps.fetchSnapshot(input.key));
    if (dataUrl) cache.set(input.key, dataUrl);
    return dataUrl;
  } catch {
    return undefined;
  }
}
