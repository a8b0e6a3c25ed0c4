import { useCallback } from 'react';
import type { VmixInput } from '../model/vmix';
import { useServices } from '../ui/services';
import { ensureThumbnail } from './ensureThumbnail';

/** What names an input's picture: a whole input, or the key and number a drop carries. */
type ThumbnailInput = Pick<VmixInput, 'key' | 'number'> & { thumbnail?: string };

/** `ensureThumbnail` over the page's bridge, fetching only while the thumbnail server is enabled. */
export function useEnsureThumbnail(
  snapshotProxyEnabled: boolean,
): (input: ThumbnailInput, isAds: boolean) => Promise<string | undefined> {
  const { bridge } = useServices();
  return useCallback(
    (input: ThumbnailInput, isAds: boolean) =>
      ensureThumbnail(input, isAds, {
        snapshotProxyEnabled,
        fetchSnapshot: (key) => bridge.call('FetchSnapshotFromProxy', key),
      }),
    [bridge, snapshotProxyEnabled],
  );
}
