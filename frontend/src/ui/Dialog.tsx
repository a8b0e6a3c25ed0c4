import { useEffect, useRef, type ReactNode } from 'react';
import { useLatest } from './useLatest';

/**
 * A modal dialog over the main view. Escape and a click beside the box close it, unless
 * `modal` is set: a dialog holding a working copy closes only through its own buttons and ✕,
 * so a stray click beside it never throws edits away.
 */
export function Dialog({
  title,
  onClose,
  children,
  footer,
  className = '',
  testId,
  closeLabel = 'Close',
  modal = false,
  initialFocus,
}: {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  className?: string;
  testId?: string;
  closeLabel?: string;
  modal?: boolean;
  /** Selector of the element to focus on opening; else the first field of the body. */
  initialFocus?: string;
}) {
  const onCloseRef = useLatest(onClose);
  const boxRef = useRef<HTMLDivElement>(null);
  const initialFocusRef = useRef(initialFocus);

  useEffect(() => {
    if (modal) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        onCloseRef.current();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onCloseRef, modal]);

  useEffect(() => {
    // Focus the first field so typing starts in the dialog, not in the page's shortcuts.
    const box = boxRef.current;
    const chosen = initialFocusRef.current;
    const first =
      (chosen ? box?.querySelector<HTMLElement>(chosen) : null) ??
      box?.querySelector<HTMLElement>(
        '.dialog-body input:not([readonly]), .dialog-body textarea',
      ) ??
      box?.querySelector<HTMLElement>('.dialog-body select, .dialog-body button');
    first?.focus();
  }, []);

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(e) => {
        if (!modal && e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={boxRef}
        className={`dialog ${className}`}
        role="dialog"
        aria-modal="true"
        data-testid={testId}
      >
        <header className="dialog-head">
          <h2 className="dialog-title">{title}</h2>
          <button
            type="button"
            className="icon-btn"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={onClose}
            data-testid={testId ? `${testId}-close` : undefined}
          >
            ✕
          </button>
        </header>
        <div className="dialog-body">{children}</div>
        {footer ? <footer className="dialog-foot">{footer}</footer> : null}
      </div>
    </div>
  );
}
