// The panel's preview images: which lines are in view (an IntersectionObserver with a 50 px
// margin and 10 % visibility), the panel's own cache by input key with its fetch time, the
// inputs whose picture failed and those being fetched. Only lines in view are asked for.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { VmixInput, VmixInstance } from '../../model/vmix';
import { safePicture } from '../../thumbs/picture';
import { thumbnailCache } from '../../thumbs/thumbnailCache';
import { allInView, DEFAULT_CACHE_MS, lineId, nextInView } from './browserRules';

/** A fetch waits this long after its line came into view, so a fast scroll asks for little. */
const FETCH_DELAY_MS = 100;

export interface PanelPictures {
  /** The picture of a line: its own, else the panel's (or central) cached one. */
  picture(input: VmixInput, instance: VmixInstance): string | undefined;
  failed(instance: VmixInstance, number: number): boolean;
  loading(instance: VmixInstance, number: number): boolean;
  /** An <img> that would not display: the line counts as failed until the next refresh. */
  markFailed(instance: VmixInstance, number: number): void;
  /** The ref a line hands its element to, so the observer watches it. */
  observe(id: string): (element: Element | null) => void;
  cachedCount: number;
  anyFailed: boolean;
}

export function usePanelPictures({
  main,
  ads,
  enabled,
  cacheMs,
  fetchSnapshot,
}: {
  main: readonly VmixInput[];
  ads: readonly VmixInput[];
  /** Pictures are shown at all (thumbnail server enabled or an instance in mock mode). */
  enabled: boolean;
  cacheMs: number | undefined;
  fetchSnapshot: (key: string) => Promise<string>;
}): PanelPictures {
  const [inView, setInView] = useState<Set<string>>(() => allInView(main, ads));
  const [cache, setCache] = useState<Map<string, { dataUrl: string; at: number }>>(new Map());
  const [failedSet, setFailed] = useState<Set<string>>(new Set());
  const [fetching, setFetching] = useState<Set<string>>(new Set());
  const [refreshCount, setRefreshCount] = useState(0);
  const forced = useRef(false);
  const elements = useRef(new Map<string, Element>());
  const observer = useRef<IntersectionObserver | null>(null);
  const maxAge = cacheMs ?? DEFAULT_CACHE_MS;

  // A new input list: every line counts as in view until the observer says otherwise (set while
  // rendering, so the fetch round below sees it at once), and the central cache learns which key
  // is which number.
  const [lists, setLists] = useState({ main, ads });
  if (lists.main !== main || lists.ads !== ads) {
    setLists({ main, ads });
    setInView(allInView(main, ads));
  }
  useEffect(() => {
    thumbnailCache.setKeyMappings(main, false);
    thumbnailCache.setKeyMappings(ads, true);
  }, [main, ads]);

  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined') return; // jsdom has none
    const seen = new IntersectionObserver(
      (entries) => {
        const report = entries.flatMap((entry) => {
          const id = (entry.target as HTMLElement).dataset.lineId;
          return id ? [{ id, visible: entry.isIntersecting }] : [];
        });
        setInView((current) => nextInView(current, report));
      },
      { rootMargin: '50px', threshold: 0.1 },
    );
    observer.current = seen;
    for (const element of elements.current.values()) seen.observe(element);
    return () => {
      seen.disconnect();
      observer.current = null;
    };
  }, []);

  // One ref callback per line for the panel's life: a new one each render would make React
  // detach and attach the element, and every new observe() reports the line again.
  const refs = useRef(new Map<string, (element: Element | null) => void>());
  const observe = useCallback((id: string) => {
    let ref = refs.current.get(id);
    if (!ref) {
      ref = (element: Element | null) => {
        const before = elements.current.get(id);
        if (before && before !== element) observer.current?.unobserve(before);
        if (element) {
          elements.current.set(id, element);
          observer.current?.observe(element);
        } else elements.current.delete(id);
      };
      refs.current.set(id, ref);
    }
    return ref;
  }, []);

  // The global refresh: every line in view again, failures forgotten, the panel cache emptied.
  useEffect(() => {
    window.refreshVmixThumbnails = () => {
      forced.current = true;
      setInView(allInView(main, ads));
      setFailed(new Set());
      setCache(new Map());
      setRefreshCount((n) => n + 1);
    };
  }, [main, ads]);
  useEffect(
    () => () => {
      delete window.refreshVmixThumbnails;
    },
    [],
  );

  const cachedPicture = useCallback(
    (key: string) => {
      const entry = key ? cache.get(key) : undefined;
      return entry && Date.now() - entry.at < maxAge ? entry.dataUrl : undefined;
    },
    [cache, maxAge],
  );

  // Fetches for the lines in view that have no picture yet.
  useEffect(() => {
    if (!enabled) return;
    const wanted: Array<{ id: string; key: string }> = [];
    const lists: Array<[VmixInstance, readonly VmixInput[]]> = [
      ['main', main],
      ['ads', ads],
    ];
    for (const [instance, inputs] of lists) {
      for (const input of inputs) {
        const id = lineId(instance, input.number);
        if (!inView.has(id) || failedSet.has(id) || fetching.has(id) || !input.key) continue;
        if (safePicture(input.thumbnail)) continue;
        if (!forced.current && cachedPicture(input.key)) continue;
        wanted.push({ id, key: input.key });
      }
    }
    forced.current = false;
    if (wanted.length === 0) return;
    const timer = setTimeout(() => {
      setFetching((current) => new Set([...current, ...wanted.map((w) => w.id)]));
      for (const { id, key } of wanted) {
        const done = (dataUrl: string | undefined) => {
          setFetching((current) => {
            const next = new Set(current);
            next.delete(id);
            return next;
          });
          if (dataUrl) {
            thumbnailCache.set(key, dataUrl);
            setCache((current) => new Map(current).set(key, { dataUrl, at: Date.now() }));
          } else setFailed((current) => new Set(current).add(id));
        };
        fetchSnapshot(key).then(
          (answer) => done(safePicture(answer)),
          () => done(undefined),
        );
      }
    }, FETCH_DELAY_MS);
    return () => clearTimeout(timer);
    // `fetching` is left out: a fetch that ends must not start the round again for the others.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, main, ads, inView, failedSet, cachedPicture, fetchSnapshot, refreshCount]);

  return {
    picture: (input, instance) =>
      safePicture(input.thumbnail) ??
      cachedPicture(input.key) ??
      thumbnailCache.getForInput(input.number, instance === 'ads', maxAge),
    failed: (instance, number) => failedSet.has(lineId(instance, number)),
    loading: (instance, number) => fetching.has(lineId(instance, number)),
    markFailed: (instance, number) =>
      setFailed((current) => new Set(current).add(lineId(instance, number))),
    observe,
    cachedCount: cache.size,
    anyFailed: failedSet.size > 0,
  };
}
