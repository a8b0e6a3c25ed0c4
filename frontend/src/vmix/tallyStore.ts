import { useCallback, useSyncExternalStore } from 'react';
import type { Unsubscribe } from '../bridge';

export type TallyState = 'program' | 'preview' | null;

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) =>
  a.size === b.size && [...a].every((value) => b.has(value));

/**
 * Which inputs are on program and on preview, from the activity feed's map: "Input:<n>" = "1"
 * puts n on program, "InputPreview:<n>" = "1" on preview. Listeners hear only real changes,
 * so a feed event that repeats the same tally re-renders nothing.
 */
export class TallyStore {
  private program: ReadonlySet<string> = new Set();
  private preview: ReadonlySet<string> = new Set();
  private readonly listeners = new Set<() => void>();

  /**
   * Rebuilds both sets from the feed map. While the main instance is off or served from a
   * file the feed says nothing about it, and both sets are empty.
   */
  update(acts: Readonly<Record<string, string>>, live: boolean): void {
    const program = new Set<string>();
    const preview = new Set<string>();
    if (live) {
      for (const [key, value] of Object.entries(acts)) {
        if (value !== '1') continue;
        if (key.startsWith('Input:')) program.add(key.slice('Input:'.length));
        else if (key.startsWith('InputPreview:')) preview.add(key.slice('InputPreview:'.length));
      }
    }
    if (sameSet(program, this.program) && sameSet(preview, this.preview)) return;
    this.program = program;
    this.preview = preview;
    for (const listener of [...this.listeners]) listener();
  }

  programSet(): ReadonlySet<string> {
    return this.program;
  }

  previewSet(): ReadonlySet<string> {
    return this.preview;
  }

  /** Whether the feed names any input on program or preview (it has reported a tally). */
  hasTally(): boolean {
    return this.program.size > 0 || this.preview.size > 0;
  }

  /** The tally of one input by its number (as text); program wins over preview. */
  stateOf(inputNumber: string | number | undefined | null): TallyState {
    if (inputNumber === undefined || inputNumber === null || inputNumber === '') return null;
    const n = String(inputNumber);
    if (this.program.has(n)) return 'program';
    if (this.preview.has(n)) return 'preview';
    return null;
  }

  subscribe = (listener: () => void): Unsubscribe => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };
}

/**
 * One input's tally for a view. The component re-renders only when this input's state
 * changes, not on every tally change, so a cut repaints two buttons rather than the table.
 */
export function useTally(store: TallyStore, inputNumber: string | number | undefined | null) {
  const read = useCallback(() => store.stateOf(inputNumber), [store, inputNumber]);
  return useSyncExternalStore(store.subscribe, read, read);
}

/** Whether the feed reports a tally now; re-renders only when that changes. */
export function useHasTally(store: TallyStore): boolean {
  const read = useCallback(() => store.hasTally(), [store]);
  return useSyncExternalStore(store.subscribe, read, read);
}
