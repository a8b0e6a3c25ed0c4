export type HostDialogKind = 'warning' | 'question' | 'error' | 'info' | 'open' | 'save';

export interface FileFilter {
  displayName: string;
  pattern: string;
}

/** The value of the backend's "host-dialog" event. */
export interface HostDialogRequest {
  id: string;
  kind: HostDialogKind;
  title: string;
  message?: string;
  buttons?: string[];
  defaultButton?: string;
  cancelButton?: string;
  defaultDirectory?: string;
  defaultFilename?: string;
  filters?: FileFilter[];
}

const KINDS: readonly HostDialogKind[] = ['warning', 'question', 'error', 'info', 'open', 'save'];

export const isFileDialog = (kind: HostDialogKind) => kind === 'open' || kind === 'save';

const str = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

/**
 * Reads a "host-dialog" event value. Anything with an id is accepted, since the
 * backend waits for an answer to it: an unknown kind is shown as an info box.
 */
export function parseHostDialog(value: unknown): HostDialogRequest | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  const id = str(v.id);
  if (!id) return null;
  const kind = KINDS.includes(v.kind as HostDialogKind) ? (v.kind as HostDialogKind) : 'info';
  const req: HostDialogRequest = { id, kind, title: str(v.title) ?? '' };
  const message = str(v.message);
  if (message !== undefined) req.message = message;
  if (Array.isArray(v.buttons))
    req.buttons = v.buttons.filter((b): b is string => typeof b === 'string');
  const optional = [
    'defaultButton',
    'cancelButton',
    'defaultDirectory',
    'defaultFilename',
  ] as const;
  for (const key of optional) {
    const s = str(v[key]);
    if (s !== undefined) req[key] = s;
  }
  if (Array.isArray(v.filters)) {
    req.filters = v.filters.flatMap((f: unknown) => {
      const r = (f ?? {}) as Record<string, unknown>;
      const pattern = str(r.pattern);
      return pattern ? [{ displayName: str(r.displayName) ?? pattern, pattern }] : [];
    });
  }
  return req;
}

/** The path a file dialog starts with: the directory joined with the file name. */
export function initialPath(directory = '', filename = ''): string {
  if (!directory) return filename;
  const sep = directory.includes('\\') && !directory.includes('/') ? '\\' : '/';
  const base = directory.endsWith('/') || directory.endsWith('\\') ? directory : directory + sep;
  return base + filename;
}
