import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../../i18n/I18n';
import { useServices } from '../../ui/services';
import { fileName } from '../../plan/fileNames';
import type { LayoutMode } from '../../plan/planStore';
import { usePlanState, usePlanStore } from '../../plan/usePlanState';
import { LINK_STATUS_VIEW, linkStatus } from '../../link/connection';
import { useShowLock, useShowLocked } from '../../plan/useShowLock';
import { switchShowLock } from './showLockSwitch';

/** The dialog the main view has open over the timeline. */
export type OpenDialog = 'settings' | 'planData' | 'logs' | 'planName' | null;

/**
 * The show lock's switch: 🔓 and its word while the timeline can be edited, and while it is
 * locked a filled 🔒 badge that stays in words when the header runs out of room.
 */
function ShowLockToggle() {
  const { t } = useI18n();
  const { notify } = useServices();
  const lock = useShowLock();
  const locked = useShowLocked();
  if (!lock) return null;
  const label = t(locked ? 'showLock.locked' : 'showLock.unlocked');
  const [icon, text] = splitIcon(label);
  const tooltip = t(locked ? 'showLock.unlockTooltip' : 'showLock.lockTooltip');
  return (
    <button
      type="button"
      className={`btn lock-toggle${locked ? ' locked' : ''}`}
      aria-pressed={locked}
      title={tooltip}
      aria-label={`${label}: ${tooltip}`}
      data-testid="show-lock"
      data-locked={locked}
      onClick={() => switchShowLock(lock, !locked, notify, t)}
    >
      <span aria-hidden="true">{icon}</span>{' '}
      <span className={locked ? 'lock-text' : 'btn-text major'} aria-hidden="true">
        {text}
      </span>
    </button>
  );
}

/** Local time, 24-hour HH:MM:SS, whatever the UI language (German digits and colons). */
export function formatClock(date: Date): string {
  return date.toLocaleTimeString('de-DE', {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hour12: false,
  });
}

function Clock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <span className="clock" data-testid="clock">
      {formatClock(now)}
    </span>
  );
}

function Logo() {
  const { bridge } = useServices();
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    bridge.call('GetDefaultAppLogo').then(
      (content) => {
        if (!current || typeof content !== 'string' || !content) return;
        const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2638 1100">${content}</svg>`;
        setSrc(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bridge]);
  return src ? (
    <img className="logo" src={src} alt="Stagora" />
  ) : (
    <span className="logo logo-text">Stagora</span>
  );
}

/** A label's leading symbol and the words after it ("📝 Plan Data" → ["📝", "Plan Data"]). */
export function splitIcon(label: string): [string, string] {
  const match = /^([^\p{L}\p{N}\s]+)\s+(.*)$/u.exec(label);
  return match ? [match[1]!, match[2]!] : ['', label];
}

/**
 * A header button whose words give way to its icon alone when the header runs out of room
 * (the words stay as tooltip and accessible name). `minor` buttons, used seldom during a show,
 * give way first.
 */
function ToolButton({
  label,
  minor = false,
  ...rest
}: { label: string; minor?: boolean } & Omit<
  React.ButtonHTMLAttributes<HTMLButtonElement>,
  'children'
> & {
    'data-testid'?: string;
  }) {
  const [icon, text] = splitIcon(label);
  return (
    <button type="button" className="btn" title={label} aria-label={label} {...rest}>
      {icon ? <span aria-hidden="true">{icon}</span> : null}{' '}
      <span className={`btn-text${minor ? ' minor' : ''}`} aria-hidden="true">
        {text}
      </span>
    </button>
  );
}

/** Icon and words of a file button, whose words are the last to give way. */
function MajorLabel({ label }: { label: string }) {
  const [icon, text] = splitIcon(label);
  return (
    <>
      {icon ? <span aria-hidden="true">{icon}</span> : null}{' '}
      <span className="btn-text major">{text}</span>
    </>
  );
}

// How far the header has given way: full words; minor buttons as icons; all tool buttons as
// icons; the file buttons too.
const COMPACT_STEPS = ['', 'compact-minor', 'compact', 'compact-all'] as const;

/**
 * Keeps the header on one row: while its items do not fit, it takes the next compact step;
 * after every render and resize the full form is tried first again. Works on the element
 * directly, before paint, so the operator never sees the row wrap or jump.
 */
function useCompactHeader() {
  const ref = useRef<HTMLElement>(null);
  const fit = useCallback(() => {
    const header = ref.current;
    if (!header) return;
    let step = 0;
    header.classList.remove(...COMPACT_STEPS.filter(Boolean));
    while (header.scrollWidth > header.clientWidth + 1 && step < COMPACT_STEPS.length - 1) {
      step += 1;
      header.classList.add(COMPACT_STEPS[step]!);
    }
    header.dataset.compact = String(step);
  }, []);

  // Any change of the header's content (language, plan name, badges) may change what fits.
  useLayoutEffect(fit);

  useEffect(() => {
    const header = ref.current;
    if (!header) return;
    // Fonts that arrive late (emoji, CJK) widen the buttons without resizing the header.
    void document.fonts?.ready.then(fit);
    if (typeof ResizeObserver === 'undefined') return; // jsdom has none
    const observer = new ResizeObserver(fit);
    observer.observe(header);
    return () => observer.disconnect();
  }, [fit]);

  return ref;
}

/** A button with a menu below it; closes on a click elsewhere or Escape. */
function Dropdown({
  label,
  testId,
  disabled,
  children,
  title,
}: {
  label: ReactNode;
  testId: string;
  disabled?: boolean;
  title?: string;
  children: (close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
  return (
    <div className="dropdown" ref={ref}>
      <button
        type="button"
        className="btn caret"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        title={title}
        data-testid={testId}
        onClick={() => setOpen((o) => !o)}
      >
        {label}
      </button>
      {open ? (
        <div className="menu" role="menu">
          {children(() => setOpen(false))}
        </div>
      ) : null}
    </div>
  );
}

export interface HeaderBarProps {
  dark: boolean;
  connected: boolean;
  mock: boolean;
  /** The activity feed lost vMix while HTTP still answers. */
  tallyLost?: boolean;
  webControllerRunning: boolean;
  onOpen: () => void;
  onOpenRecent: (path: string) => void;
  onAppend: () => void;
  onRescan: () => void;
  onSave: () => void;
  onSaveAs: () => void;
  onClose: () => void;
  onDialog: (dialog: OpenDialog) => void;
  onTheme: () => void;
  onRefresh: () => void;
  quitButton?: ReactNode;
  /** Where the running show stands, drawn under the bar while a run is current. */
  showStatus?: ReactNode;
}

export function HeaderBar(p: HeaderBarProps) {
  const { t } = useI18n();
  const store = usePlanStore();
  const plan = usePlanState((s) => s.plan);
  const modified = usePlanState((s) => s.modified);
  const recent = usePlanState((s) => s.recent);
  const appendedCount = usePlanState((s) => s.appended.size);
  const layout = usePlanState((s) => s.layout);
  const { notify } = useServices();
  const notYet = (name: string) => notify(t('app.notAvailable', { name }), 'info');
  const layouts: { mode: LayoutMode; label: string }[] = [
    { mode: 'focus', label: t('layoutUI.focus') },
    { mode: 'split', label: t('layoutUI.split') },
    { mode: 'ptz', label: t('layoutUI.ptz') },
  ];

  const ref = useCompactHeader();
  const status = linkStatus(p.connected, p.mock, p.tallyLost ?? false);

  return (
    <>
      <header ref={ref} className="header-bar" data-testid="header-bar">
        <Logo />
        <Clock />
        <span
          className={`link-badge ${LINK_STATUS_VIEW[status].className}`}
          data-testid="vmix-connection"
          data-connected={status === 'connected' || status === 'mock'}
          data-status={status}
          title="vMix Main"
        >
          <span className="dot" aria-hidden="true" />
          vMix {t(LINK_STATUS_VIEW[status].text)}
        </span>
        {p.webControllerRunning ? (
          <span className="link-badge on" title="Web Controller">
            📱
          </span>
        ) : null}
        {plan ? (
          <>
            <span className="plan-name" data-testid="header-plan-name" title={plan.name}>
              📋 {plan.name}
            </span>
            <button
              type="button"
              className="btn"
              title={t('menu.closeTooltip')}
              onClick={p.onClose}
              data-testid="close-plan"
            >
              {modified ? (
                <span className="modified-dot" data-testid="modified-dot">
                  ●
                </span>
              ) : null}
              <MajorLabel label={t('menu.close')} />
            </button>
            <ShowLockToggle />
          </>
        ) : null}
        <span className="spacer" />
        <div className="split-btn">
          <button
            type="button"
            className="btn"
            title={t('menu.open')}
            onClick={p.onOpen}
            data-testid="open-plan"
          >
            <MajorLabel label={t('menu.open')} />
          </button>
          <Dropdown label="▾" testId="open-menu">
            {(close) => (
              <>
                <button
                  type="button"
                  role="menuitem"
                  title={t('menu.appendTooltip')}
                  onClick={() => {
                    close();
                    p.onAppend();
                  }}
                  data-testid="menu-append"
                >
                  {t('menu.append')}
                </button>
                {appendedCount > 0 ? (
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      close();
                      p.onRescan();
                    }}
                  >
                    {t('menu.rescan')}
                  </button>
                ) : null}
                <div className="menu-caption">{t('menu.recentFiles')}</div>
                {recent.length === 0 ? (
                  <div className="menu-empty">{t('app.noRecentPlans')}</div>
                ) : (
                  recent.slice(0, 10).map((path) => (
                    <button
                      type="button"
                      role="menuitem"
                      key={path}
                      title={path}
                      onClick={() => {
                        close();
                        p.onOpenRecent(path);
                      }}
                      data-testid="menu-recent"
                    >
                      {fileName(path)}
                    </button>
                  ))
                )}
              </>
            )}
          </Dropdown>
        </div>
        <div className="split-btn">
          <button
            type="button"
            className="btn"
            disabled={!plan}
            onClick={p.onSave}
            data-testid="save-plan"
            title={t('menu.save')}
          >
            <MajorLabel label={t('menu.save')} />
          </button>
          <Dropdown label="▾" testId="save-menu" disabled={!plan}>
            {(close) => (
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  close();
                  p.onSaveAs();
                }}
                data-testid="menu-save-as"
              >
                {t('menu.saveAs')}
              </button>
            )}
          </Dropdown>
        </div>
        {plan ? (
          <ToolButton
            label={t('menu.planData')}
            onClick={() => p.onDialog('planData')}
            data-testid="open-plan-data"
          />
        ) : null}
        <ToolButton
          label={t('menu.export')}
          minor
          disabled={!plan}
          onClick={() => notYet(t('menu.export'))}
        />
        <ToolButton label={t('menu.midi')} minor onClick={() => notYet(t('menu.midi'))} />
        <ToolButton
          label={t('menu.logs')}
          minor
          onClick={() => p.onDialog('logs')}
          data-testid="open-logs"
        />
        <ToolButton
          label={t('menu.settings')}
          onClick={() => p.onDialog('settings')}
          data-testid="open-settings"
        />
        <Dropdown
          label={
            <>
              ▦ <span className="btn-text major">{t('layoutUI.layout')}</span>
            </>
          }
          title={t('layoutUI.layout')}
          testId="layout-menu"
        >
          {(close) =>
            layouts.map(({ mode, label }) => (
              <button
                type="button"
                role="menuitemradio"
                aria-checked={layout === mode}
                key={mode}
                onClick={() => {
                  close();
                  store.setLayout(mode);
                }}
                data-testid={`layout-${mode}`}
              >
                <span className="tick">{layout === mode ? '✓' : ''}</span>
                {label}
              </button>
            ))
          }
        </Dropdown>
        <button
          type="button"
          className="btn icon"
          onClick={p.onTheme}
          title={t('layoutUI.toggleTheme')}
          data-testid="theme-toggle"
        >
          {p.dark ? '☀️' : '🌙'}
        </button>
        <ToolButton
          label={t('menu.refresh')}
          minor
          onClick={p.onRefresh}
          data-testid="refresh-vmix"
        />
        {p.quitButton}
      </header>
      {p.showStatus}
    </>
  );
}
