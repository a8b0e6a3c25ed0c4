import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import type { Bridge } from '../bridge';
import {
  initialPath,
  isFileDialog,
  parseHostDialog,
  type HostDialogRequest,
} from '../bridge/hostDialogRequest';

interface HostDialogProps {
  request: HostDialogRequest;
  /** A button caption, the chosen path, or "" when the dialog was cancelled. */
  onAnswer: (answer: string) => void;
}

/** A modal standing in for the native dialog the desktop host would show. */
export function HostDialog({ request, onAnswer }: HostDialogProps) {
  const titleId = useId();
  const messageId = useId();
  const focusRef = useRef<HTMLButtonElement & HTMLInputElement>(null);
  const answered = useRef(false);
  const fileDialog = isFileDialog(request.kind);
  const [path, setPath] = useState(() =>
    initialPath(request.defaultDirectory, request.defaultFilename),
  );

  const answer = useCallback(
    (value: string) => {
      if (answered.current) return;
      answered.current = true;
      onAnswer(value);
    },
    [onAnswer],
  );

  useEffect(() => {
    focusRef.current?.focus();
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      answer('');
    }
  };

  const buttons = request.buttons?.length ? request.buttons : ['OK'];
  const focused =
    request.defaultButton && buttons.includes(request.defaultButton)
      ? request.defaultButton
      : buttons[0];

  return (
    <div className="modal-backdrop" data-testid="host-dialog-backdrop">
      <div
        className={`modal host-dialog kind-${request.kind}`}
        role={request.kind === 'warning' || request.kind === 'error' ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={request.message ? messageId : undefined}
        data-testid="host-dialog"
        data-kind={request.kind}
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="modal-title" data-testid="host-dialog-title">
          {request.title || (fileDialog ? (request.kind === 'open' ? 'Open' : 'Save') : 'Cuvelo')}
        </h2>
        {request.message ? (
          <p id={messageId} className="modal-message" data-testid="host-dialog-message">
            {request.message}
          </p>
        ) : null}
        {fileDialog ? (
          <form
            className="modal-form"
            onSubmit={(e) => {
              e.preventDefault();
              answer(path);
            }}
          >
            <label className="field">
              <span>Path</span>
              <input
                ref={focusRef}
                type="text"
                value={path}
                spellCheck={false}
                onChange={(e) => setPath(e.target.value)}
                data-testid="host-dialog-path"
              />
            </label>
            {request.filters?.length ? (
              <p className="hint" data-testid="host-dialog-filters">
                {request.filters.map((f) => `${f.displayName} (${f.pattern})`).join(', ')}
              </p>
            ) : null}
            <div className="modal-buttons">
              <button
                type="button"
                className="btn"
                onClick={() => answer('')}
                data-testid="host-dialog-cancel"
              >
                Cancel
              </button>
              <button type="submit" className="btn primary" data-testid="host-dialog-ok">
                OK
              </button>
            </div>
          </form>
        ) : (
          <div className="modal-buttons">
            {buttons.map((caption) => (
              <button
                key={caption}
                ref={caption === focused ? focusRef : undefined}
                type="button"
                className={caption === focused ? 'btn primary' : 'btn'}
                onClick={() => answer(caption)}
                data-testid="host-dialog-button"
              >
                {caption}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

interface HostDialogsProps {
  bridge: Pick<Bridge, 'on' | 'answerDialog'>;
  onError?: (error: Error) => void;
}

/**
 * Shows the backend's "host-dialog" requests one at a time, in arrival order,
 * and drops any the backend withdraws with "host-dialog-closed".
 */
export function HostDialogs({ bridge, onError }: HostDialogsProps) {
  const [queue, setQueue] = useState<HostDialogRequest[]>([]);

  useEffect(() => {
    const offOpen = bridge.on('host-dialog', (value) => {
      const request = parseHostDialog(value);
      if (!request) {
        console.warn('[ui] ignoring malformed host-dialog', value);
        return;
      }
      setQueue((q) => (q.some((d) => d.id === request.id) ? q : [...q, request]));
    });
    const offClosed = bridge.on('host-dialog-closed', (value) => {
      const id: unknown = value?.id;
      if (typeof id === 'string') setQueue((q) => q.filter((d) => d.id !== id));
    });
    return () => {
      offOpen();
      offClosed();
    };
  }, [bridge]);

  const current = queue[0];
  const onAnswer = useCallback(
    (id: string, answer: string) => {
      setQueue((q) => q.filter((d) => d.id !== id));
      bridge.answerDialog(id, answer).catch((error: unknown) => {
        onError?.(error instanceof Error ? error : new Error(String(error)));
      });
    },
    [bridge, onError],
  );

  if (!current) return null;
  return (
    <HostDialog key={current.id} request={current} onAnswer={(a) => onAnswer(current.id, a)} />
  );
}
