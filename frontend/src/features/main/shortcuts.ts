/** What a key press asks for; `null` when the main view does not handle it. */
export type ShortcutAction =
  | {
      group: 'A';
      kind: 'send';
      fn: string;
      /** "0" = preview, "-1" = program, else an input number; absent for plain functions. */
      input?: string;
      log: string;
      toast: string;
    }
  | { group: 'A'; kind: 'preview'; input: number; log: string }
  | { group: 'A'; kind: 'cut'; log: string }
  | { group: 'A'; kind: 'overlay'; channel: number }
  | { group: 'B'; kind: 'open' | 'append' | 'saveAs' | 'save' | 'close'; log: string }
  | { group: 'C'; kind: 'lock'; log: string };

/** The show lock's key: K, a letter no vMix or file shortcut uses (L is Loop). */
export const LOCK_KEY = 'k';

export interface KeyInfo {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

const TRANSPORT: Record<string, { fn: string; name: string; toast: string }> = {
  ' ': { fn: 'PlayPause', name: 'PlayPause', toast: '⏯️ Play/Pause' },
  r: { fn: 'Restart', name: 'Restart', toast: '🔄 Restart' },
  n: { fn: 'NextItem', name: 'NextItem', toast: '⏭️ Next' },
  b: { fn: 'PreviousItem', name: 'PreviousItem', toast: '⏮️ Previous' },
  l: { fn: 'Loop', name: 'Loop', toast: '🔁 Loop Toggle' },
};

/** The digit of a physical digit key ("Digit3" → 3), whatever the layout prints. */
function physicalDigit(code: string): number | null {
  const m = /^(?:Digit|Numpad)(\d)$/.exec(code);
  return m ? Number(m[1]) : null;
}

/** Maps a key press to the main view's shortcut. Pure: the caller checks focus and group A's rules. */
export function shortcutFor(e: KeyInfo): ShortcutAction | null {
  const mod = e.ctrlKey || e.metaKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;

  if (mod && !e.altKey) {
    if (key === 'o')
      return e.shiftKey
        ? { group: 'B', kind: 'append', log: 'Keyboard shortcut: Append module' }
        : { group: 'B', kind: 'open', log: 'Keyboard shortcut: Open dialog' };
    if (key === 's')
      return e.shiftKey
        ? { group: 'B', kind: 'saveAs', log: 'Keyboard shortcut: Save as' }
        : { group: 'B', kind: 'save', log: 'Keyboard shortcut: Quick save' };
    if (key === 'w' && !e.shiftKey)
      return { group: 'B', kind: 'close', log: 'Keyboard shortcut: Close plan' };
    if (key === 'Enter' && !e.shiftKey)
      return { group: 'A', kind: 'cut', log: 'Keyboard shortcut: Ctrl+Enter Cut' };
    if (e.shiftKey) {
      const digit = physicalDigit(e.code);
      if (digit !== null && digit >= 1 && digit <= 8)
        return { group: 'A', kind: 'overlay', channel: digit };
    }
    return null;
  }

  if (e.altKey && !mod) {
    const digit = physicalDigit(e.code);
    if (digit !== null && digit >= 1 && digit <= 9)
      return {
        group: 'A',
        kind: 'send',
        fn: 'PreviewInput',
        input: String(digit),
        log: `Keyboard shortcut: Preview Input ${digit}`,
        toast: `👁️ Preview: Input ${digit}`,
      };
    return null;
  }
  if (e.altKey || mod) return null;

  const fkey = /^F(\d{1,2})$/.exec(e.key);
  if (fkey && !e.shiftKey) {
    const n = Number(fkey[1]);
    if (n >= 1 && n <= 10)
      return {
        group: 'A',
        kind: 'send',
        fn: 'CutDirect',
        input: String(n),
        log: `Keyboard shortcut: F${n} → Cut Input ${n}`,
        toast: `✂️ F${n} → Input ${n}`,
      };
    return null;
  }

  const transport = TRANSPORT[key];
  if (transport) {
    const where = e.shiftKey ? 'Program' : 'Preview';
    return {
      group: 'A',
      kind: 'send',
      fn: transport.fn,
      input: e.shiftKey ? '-1' : '0',
      log: `Keyboard shortcut: ${transport.name} ${where}`,
      toast: `${transport.toast} (${where})`,
    };
  }
  if (e.shiftKey) return null;
  if (/^[0-9]$/.test(key)) {
    const n = key === '0' ? 10 : Number(key);
    return { group: 'A', kind: 'preview', input: n, log: `Keyboard shortcut: Preview Input ${n}` };
  }
  if (key === 'c') return { group: 'A', kind: 'cut', log: 'Keyboard shortcut: Cut/Take' };
  if (key === LOCK_KEY) return { group: 'C', kind: 'lock', log: 'Keyboard shortcut: Show lock' };
  return null;
}
