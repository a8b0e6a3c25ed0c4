import { useLatest } from './useLatest';
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

export type ToastLevel = 'success' | 'error' | 'warning' | 'info';
/**
 * Where a toast goes. The main view's toasts ('left', the default) and those of the timeline's
 * row buttons ('bottom-right') share one lane at the bottom right, above the timeline's footer
 * and over the side panel (or the rows' text columns without one): never over the header, the
 * timeline's toolbar or a row's buttons. The settings dialog's and the cue editor's sit top
 * right, over their dialog's backdrop.
 */
export type ToastPlacement = 'left' | 'right' | 'bottom-right';

/** A button in a toast ("🔒 Lock"): a click runs it and closes the toast. */
export interface ToastAction {
  label: string;
  run: () => void;
  testId?: string;
}

const ICONS: Record<ToastLevel, string> = {
  success: '✅',
  error: '❌',
  warning: '⚠️',
  info: 'ℹ️',
};

/** The level's icon, unless the text already opens with a status icon of its own ("❌ Connection error"). */
export function toastIcon(level: ToastLevel, text: string): string | null {
  const own = Object.values(ICONS).some((icon) => text.startsWith(icon.replace('\uFE0F', '')));
  return own ? null : ICONS[level];
}

export function toastLevel(level: string | undefined): ToastLevel {
  return level === 'success' || level === 'error' || level === 'warning' ? level : 'info';
}

interface ToastItem {
  id: number;
  level: ToastLevel;
  text: string;
  placement: ToastPlacement;
  action?: ToastAction;
}

export interface ToastApi {
  /** Shows `text` for `ms` (default 3000) and logs "[LEVEL] text" through `log`. */
  show: (
    text: string,
    level?: string,
    ms?: number,
    placement?: ToastPlacement,
    action?: ToastAction,
  ) => void;
}

const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error('useToast needs a <ToastProvider>');
  return api;
}

export function ToastProvider({
  children,
  log,
}: {
  children: ReactNode;
  /** Where every toast is written as well (the backend's LogMessage). */
  log?: (line: string) => void;
}) {
  const [items, setItems] = useState<ToastItem[]>([]);
  // What is on screen, kept at once (state lags a render behind), so that a repeat made in
  // the same tick is seen too.
  const shown = useRef<ToastItem[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  const logRef = useLatest(log);

  const dismiss = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer) clearTimeout(timer);
    timers.current.delete(id);
    shown.current = shown.current.filter((t) => t.id !== id);
    setItems(shown.current);
  }, []);

  const show = useCallback<ToastApi['show']>(
    (text, level, ms = 3000, placement = 'left', action) => {
      const kind = toastLevel(level);
      // One action, one toast: the same text at the same level and place while it is still
      // shown (a quick save is announced by the page and by the backend's "file-saved") only
      // restarts its time.
      const same = shown.current.find(
        (t) => t.text === text && t.level === kind && t.placement === placement,
      );
      if (same) {
        const timer = timers.current.get(same.id);
        if (timer) clearTimeout(timer);
        timers.current.set(
          same.id,
          setTimeout(() => dismiss(same.id), ms),
        );
        return;
      }
      try {
        logRef.current?.(`[${(level ?? 'info').toUpperCase()}] ${text}`);
      } catch (error) {
        console.warn('toast log failed', error);
      }
      const id = nextId.current++;
      shown.current = [...shown.current, { id, level: kind, text, placement, action }];
      setItems(shown.current);
      timers.current.set(
        id,
        setTimeout(() => dismiss(id), ms),
      );
    },
    [dismiss, logRef],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const api = useMemo(() => ({ show }), [show]);

  const column = (placements: readonly ToastPlacement[], className: string) => (
    <div className={`toasts ${className}`} aria-live="polite" data-testid={className}>
      {items
        .filter((t) => placements.includes(t.placement))
        .map((t) => (
          <div
            key={t.id}
            className={`toast toast-${t.level}`}
            role={t.level === 'error' ? 'alert' : 'status'}
            data-testid="toast"
            data-level={t.level}
            data-placement={t.placement}
            onClick={() => dismiss(t.id)}
          >
            {toastIcon(t.level, t.text) ? (
              <span className="toast-icon" aria-hidden="true">
                {toastIcon(t.level, t.text)}
              </span>
            ) : null}
            <span className="toast-message">{t.text}</span>
            {t.action ? (
              <button
                type="button"
                className="toast-action"
                data-testid={t.action.testId ?? 'toast-action'}
                onClick={(event) => {
                  event.stopPropagation();
                  dismiss(t.id);
                  t.action?.run();
                }}
              >
                {t.action.label}
              </button>
            ) : null}
          </div>
        ))}
    </div>
  );

  return (
    <ToastContext.Provider value={api}>
      {children}
      {column(['left', 'bottom-right'], 'toasts-lane')}
      {column(['right'], 'toasts-right')}
    </ToastContext.Provider>
  );
}
