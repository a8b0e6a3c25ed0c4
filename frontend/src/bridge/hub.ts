import type { AnyListener, BridgeEvent, EventListener, Unsubscribe } from './types';

interface Entry {
  readonly cb: EventListener;
  readonly once: boolean;
}

/**
 * Local listener registry. Each subscription is its own entry, so the same
 * function may be subscribed twice and each unsubscribe removes only its own.
 */
export class EventHub {
  private readonly named = new Map<string, Set<Entry>>();
  private readonly any = new Set<{ cb: AnyListener }>();

  constructor(private readonly reportListenerError: (error: unknown) => void) {}

  on(name: string, cb: EventListener, once = false): Unsubscribe {
    let entries = this.named.get(name);
    if (!entries) {
      entries = new Set();
      this.named.set(name, entries);
    }
    const entry: Entry = { cb, once };
    entries.add(entry);
    return () => this.remove(name, entry);
  }

  onAny(cb: AnyListener): Unsubscribe {
    const entry = { cb };
    this.any.add(entry);
    return () => {
      this.any.delete(entry);
    };
  }

  dispatch(event: BridgeEvent): void {
    const entries = this.named.get(event.name);
    if (entries) {
      // Snapshot so listeners may (un)subscribe while we iterate; skip entries
      // that an earlier listener removed.
      for (const entry of [...entries]) {
        if (!entries.has(entry)) continue;
        if (entry.once) this.remove(event.name, entry);
        this.invoke(() => (event.hasValue ? entry.cb(event.value) : entry.cb()));
      }
    }
    for (const entry of [...this.any]) {
      if (this.any.has(entry)) this.invoke(() => entry.cb(event));
    }
  }

  private remove(name: string, entry: Entry): void {
    const entries = this.named.get(name);
    if (!entries) return;
    entries.delete(entry);
    if (entries.size === 0) this.named.delete(name);
  }

  private invoke(fn: () => void): void {
    try {
      fn();
    } catch (error) {
      this.reportListenerError(error);
    }
  }
}
