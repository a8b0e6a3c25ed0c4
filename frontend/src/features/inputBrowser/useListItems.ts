// The items of the main instance's video lists: their lengths from the thumbnail server (once
// per list key and run; new ones go into the plan header) and their pictures. Failures are
// tried again after 2, 5, 10, then every 20 s, per list or item.
import { useEffect, useRef, useState } from 'react';
import type { Bridge } from '../../bridge';
import type { VmixInput } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';
import { lengthsToSave, parseListItems, retryDelayMs } from './browserRules';

/** What the run has learned; kept for the program's run, whatever the panel does meanwhile. */
const learned = new Map<string, Record<number, number>>();
const pictures = new Map<string, Record<number, string>>();
const failures = new Map<string, { count: number; dueAt: number }>();
const pending = new Set<string>();

/** The panel looks again this long after the earliest retry is due, and never sooner than 300 ms. */
const RECHECK_MIN_MS = 300;
const RECHECK_SLACK_MS = 100;

const isList = (input: VmixInput) =>
  (input.type ?? '').toLowerCase() === 'videolist' && !!input.key && (input.items?.length ?? 0) > 0;

export interface ListItemFacts {
  learnedMs(key: string, index: number): number | undefined;
  pictures(key: string): Record<number, string>;
}

export function useListItems({
  inputs,
  enabled,
  showPictures,
  known,
  onSave,
  bridge,
}: {
  inputs: readonly VmixInput[];
  /** Thumbnail server enabled and the main instance live. */
  enabled: boolean;
  showPictures: boolean;
  /** The plan header's `videoListDurations`. */
  known: Record<string, Record<string, number>> | undefined;
  onSave?: (inputKey: string, durations: Record<number, number>) => void;
  bridge: Pick<Bridge, 'call'>;
}): ListItemFacts {
  const [round, setRound] = useState(0);
  // An answer that comes in after a later round began still shows: only unmounting stops that.
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (!enabled) return;
    const now = Date.now();
    const due = (id: string) => !pending.has(id) && (failures.get(id)?.dueAt ?? 0) <= now;
    const attempt = (id: string, work: () => Promise<boolean>) => {
      pending.add(id);
      void work()
        .catch(() => false)
        .then((ok) => {
          pending.delete(id);
          if (ok) failures.delete(id);
          else {
            const count = (failures.get(id)?.count ?? 0) + 1;
            failures.set(id, { count, dueAt: Date.now() + retryDelayMs(count) });
          }
          if (alive.current) setRound((n) => n + 1);
        });
    };
    for (const input of inputs.filter(isList)) {
      const key = input.key;
      const lengthsId = `len:${key}`;
      if (!learned.has(key) && due(lengthsId))
        attempt(lengthsId, async () => {
          const lengths = parseListItems(await bridge.call('ListItemsFromThumbServer', key));
          if (!lengths) return false;
          learned.set(key, lengths);
          const fresh = lengthsToSave(lengths, known?.[key]);
          if (fresh) onSave?.(key, fresh);
          return true;
        });
      if (!showPictures) continue;
      for (const item of input.items ?? []) {
        const pictureId = `pic:${key}:${item.index}`;
        if (pictures.get(key)?.[item.index] || !due(pictureId)) continue;
        attempt(pictureId, async () => {
          const picture = safePicture(await bridge.call('FetchListItemThumb', key, item.index));
          if (!picture) return false;
          pictures.set(key, { ...pictures.get(key), [item.index]: picture });
          return true;
        });
      }
    }
    // Look again when the earliest retry is due.
    const waits = [...failures.values()].map((f) => f.dueAt - Date.now());
    const timer =
      waits.length > 0
        ? setTimeout(
            () => setRound((n) => n + 1),
            Math.max(RECHECK_MIN_MS, Math.min(...waits)) + RECHECK_SLACK_MS,
          )
        : undefined;
    return () => clearTimeout(timer);
  }, [inputs, enabled, showPictures, known, onSave, bridge, round]);

  return {
    learnedMs: (key, index) => learned.get(key)?.[index],
    pictures: (key) => pictures.get(key) ?? {},
  };
}

/** Forgets what the run learned (tests start each case afresh). */
export function forgetListItems(): void {
  learned.clear();
  pictures.clear();
  failures.clear();
  pending.clear();
}
