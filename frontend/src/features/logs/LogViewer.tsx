import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useI18n, type I18n } from '../../i18n/I18n';
import { Dialog } from '../../ui/Dialog';
import { openExternal } from '../../ui/openExternal';
import { fileName as fileNameOf, folderUrl } from '../../ui/paths';
import { useServices } from '../../ui/services';
import type { LogPaths } from '../../model/logs';
import './logs.css';

const DEFAULT_LINES = 200;
const AUTO_REFRESH_MS = 10000;

const LINE_CHOICES: { lines: number; label: (t: I18n['t']) => string }[] = [
  { lines: 100, label: (t) => t('logViewer.last100') },
  { lines: 200, label: (t) => t('logViewer.last200') },
  { lines: 500, label: (t) => t('logViewer.last500') },
  { lines: 1000, label: (t) => t('logViewer.last1000') },
  // "All": more lines than a session log of one day holds.
  { lines: 9999, label: (t) => t('logViewer.all') },
];

/**
 * The session id in a log file name: "session_<id>.log" gives <id>. The day files
 * "vmix_commands_<date>.log" give their date, any other name itself without ".log".
 */
export function sessionIdOf(fileName: string): string {
  const match = /^(?:session_|vmix_commands_)?(.*?)(?:\.log)?$/.exec(fileName);
  return match?.[1] ?? fileName;
}

type Lines = { state: 'loading' } | { state: 'error' } | { state: 'ready'; lines: string[] };

export function LogViewer({ onClose }: { onClose: () => void }) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const { bridge } = useServices();
  const [count, setCount] = useState(DEFAULT_LINES);
  const [paths, setPaths] = useState<LogPaths | null>(null);
  const [log, setLog] = useState<Lines>({ state: 'loading' });
  const [autoRefresh, setAutoRefresh] = useState(false);
  const linesRef = useRef<HTMLPreElement>(null);
  // Answers that arrive after a newer request, or after the viewer closed, are dropped.
  const request = useRef(0);
  const open = useRef(true);

  const fetchLines = useCallback(
    (lines: number) => {
      const id = ++request.current;
      const current = () => open.current && id === request.current;
      bridge.call('GetRecentLogEntries', lines).then(
        (result) => {
          if (!current()) return;
          const texts = Array.isArray(result) ? result.map((line) => String(line)) : [];
          setLog({ state: 'ready', lines: texts });
        },
        () => {
          if (current()) setLog({ state: 'error' });
        },
      );
    },
    [bridge],
  );

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  useEffect(() => {
    bridge.call('GetLogPaths').then(
      (value) => {
        const text = (x: unknown) => (typeof x === 'string' ? x : '');
        if (open.current) setPaths({ logs: text(value?.logs), current: text(value?.current) });
      },
      () => {
        // Without the paths the header shows no session; the lines may still load.
      },
    );
  }, [bridge]);

  useEffect(() => fetchLines(count), [fetchLines, count]);

  useEffect(() => {
    if (!autoRefresh) return;
    // Quiet reloads: the old lines stay on screen until the new ones are there.
    const timer = setInterval(() => fetchLines(count), AUTO_REFRESH_MS);
    return () => clearInterval(timer);
  }, [autoRefresh, fetchLines, count]);

  const reload = (lines: number) => {
    setLog({ state: 'loading' });
    if (lines === count) fetchLines(lines);
    else setCount(lines);
  };

  // The newest lines are at the end; keep them in view after every load.
  useLayoutEffect(() => {
    const box = linesRef.current;
    if (box) box.scrollTop = box.scrollHeight;
  }, [log]);

  const fileName = paths?.current ? fileNameOf(paths.current) : '';
  const sessionId = fileName ? sessionIdOf(fileName) : '—';
  const lineCount = log.state === 'ready' ? log.lines.length : 0;

  const openFolder = () => {
    if (paths?.logs) void openExternal(bridge, folderUrl(paths.logs)).catch(() => undefined);
  };

  return (
    <Dialog
      title={t('logViewer.title')}
      onClose={onClose}
      testId="log-viewer"
      className="log-viewer"
    >
      <div className="log-toolbar">
        <label className="log-choice">
          <span>{t('logViewer.show')}</span>
          <select
            value={count}
            onChange={(e) => reload(Number(e.target.value))}
            data-testid="log-lines-choice"
          >
            {LINE_CHOICES.map((c) => (
              <option key={c.lines} value={c.lines}>
                {c.label(t)}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          className="btn small"
          onClick={() => reload(count)}
          data-testid="log-refresh"
        >
          {t('logViewer.refresh')}
        </button>
        <label className="log-auto">
          <input
            type="checkbox"
            checked={autoRefresh}
            onChange={(e) => setAutoRefresh(e.target.checked)}
            data-testid="log-auto-refresh"
          />
          <span>{t('logViewer.autoRefresh')}</span>
        </label>
        <span className="log-spacer" />
        <button
          type="button"
          className="btn small"
          onClick={openFolder}
          disabled={!paths?.logs}
          data-testid="log-folder"
        >
          {t('logViewer.folder')}
        </button>
      </div>

      <div className="log-meta">
        <span data-testid="log-session">{t('logViewer.session', { id: sessionId })}</span>
        <span>{t('logViewer.lines', { count: lineCount })}</span>
        {fileName ? <span>{t('logViewer.file', { name: fileName })}</span> : null}
      </div>

      {log.state === 'ready' && log.lines.length > 0 ? (
        <pre ref={linesRef} className="log-lines" data-testid="log-lines">
          {log.lines.join('\n')}
        </pre>
      ) : (
        <div
          className={`log-lines log-state${log.state === 'error' ? ' error' : ''}`}
          data-testid="log-lines"
        >
          {log.state === 'loading'
            ? t('logViewer.loading')
            : log.state === 'error'
              ? t('logViewer.loadError')
              : t('logViewer.empty')}
        </div>
      )}
    </Dialog>
  );
}
