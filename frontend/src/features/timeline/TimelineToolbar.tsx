// The timeline's header: web controller sync, stay awake, schedule, the playback group,
// thumbnail size and refresh, and "+ Add Cue".
import { useEffect, useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import { Dialog } from '../../ui/Dialog';
import { FireButton } from '../../ui/FireButton';
import type { PlaybackApi, PlaybackState, ScheduleRepeat } from '../../playback/playbackApi';
import { minutesSeconds } from '../../plan/cueLength';
import type { ThumbSize } from './RowButtons';
import { formatClock } from '../../plan/timeMath';
import { VmixSlow } from './VmixSlow';

const SIZES: readonly { size: ThumbSize; label: string; pixels: string }[] = [
  { size: 'small', label: 'S', pixels: '80x45' },
  { size: 'medium', label: 'M', pixels: '120x68' },
  { size: 'large', label: 'L', pixels: '160x90' },
];

/** ☕ while the machine is kept awake for any reason, ✓ while the toggle here is on. */
function StayAwakeButton({ playback, state }: { playback: PlaybackApi; state: PlaybackState }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className={`tl-tool${state.manualAwake ? ' on' : ''}`}
      aria-pressed={state.manualAwake}
      disabled={!playback.available}
      onClick={() => playback.setManualAwake(!state.manualAwake)}
      data-testid="stay-awake-toggle"
      data-active={state.awake}
      data-manual={state.manualAwake}
      title={t('timeline.stayAwakeTooltip')}
    >
      {state.awake ? '☕' : '💤'}
      {state.manualAwake ? ' ✓' : ''}
    </button>
  );
}

/**
 * "now + 1 minute" in the form a datetime-local field takes (local time, to the second: cut to
 * the minute it could lie only moments ahead and be refused as past by the time it is accepted).
 */
export function scheduleDefault(nowMs: number): string {
  const d = new Date(nowMs + 60_000);
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
}

function ScheduleDialog({
  onSchedule,
  onClose,
}: {
  /** False when the time was refused; the dialog then stays open. */
  onSchedule: (atMs: number, repeat: ScheduleRepeat) => boolean;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [when, setWhen] = useState(() => scheduleDefault(Date.now()));
  const [repeat, setRepeat] = useState<ScheduleRepeat>('once');
  const atMs = new Date(when).getTime();
  return (
    <Dialog title={t('timeline.scheduleTitle')} onClose={onClose} testId="schedule-dialog">
      <label className="tl-field">
        {t('timeline.scheduleStart')}
        <input
          type="datetime-local"
          step={1}
          value={when}
          data-testid="schedule-time"
          onChange={(e) => setWhen(e.target.value)}
        />
      </label>
      <label className="tl-field">
        {t('timeline.scheduleRepeat')}
        <select
          value={repeat}
          data-testid="schedule-repeat"
          onChange={(e) => setRepeat(e.target.value as ScheduleRepeat)}
        >
          <option value="once">{t('timeline.repeatOnce')}</option>
          <option value="hourly">{t('timeline.repeatHourly')}</option>
          <option value="daily">{t('timeline.repeatDaily')}</option>
        </select>
      </label>
      <div className="tl-dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          {t('timeline.cancel')}
        </button>
        <button
          type="button"
          className="btn primary"
          data-testid="schedule-accept"
          disabled={!Number.isFinite(atMs)}
          onClick={() => {
            if (onSchedule(atMs, repeat)) onClose();
          }}
        >
          {t('timeline.scheduledStart')}
        </button>
      </div>
    </Dialog>
  );
}

/** Seconds until the scheduled start, ticking once a second while one is set. */
function useCountdown(atMs: number | null): number | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (atMs === null) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [atMs]);
  return atMs === null ? null : Math.max(0, Math.ceil((atMs - now) / 1000));
}

export interface TimelineToolbarProps {
  cueCount: number;
  playback: PlaybackApi;
  state: PlaybackState;
  /** Position (1-based) of the current cue, while one is. */
  currentPos: number | null;
  webControllerRunning: boolean;
  onWebControllerSync?: () => void;
  thumbSize: ThumbSize;
  onThumbSize: (size: ThumbSize) => void;
  /** null while the thumbnail server is off: size and refresh are hidden. */
  onRefreshThumbnails: (() => Promise<void>) | null;
  /** Shown beside the refresh while it runs: what it fetches and about how long it takes. */
  refreshNote?: string | null;
  onAddCue: () => void;
  /** The show lock is on: no new cue, and the toolbar says why. */
  locked?: boolean;
  /** The show tools (categories, overlays, replay), drawn after the playback group. */
  tools?: React.ReactNode;
}

export function TimelineToolbar(props: TimelineToolbarProps) {
  const { t } = useI18n();
  const { playback, state } = props;
  const [scheduling, setScheduling] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const left = useCountdown(state.schedule?.atMs ?? null);
  const withCues = props.cueCount > 0;
  const off = !playback.available;
  const refresh = props.onRefreshThumbnails;
  return (
    <div className="tl-toolbar" data-testid="timeline-toolbar">
      {withCues ? (
        <>
          {props.webControllerRunning && props.onWebControllerSync ? (
            <button
              type="button"
              className="tl-tool"
              title={t('timeline.syncWebController')}
              onClick={props.onWebControllerSync}
            >
              📡
            </button>
          ) : null}
          <StayAwakeButton playback={playback} state={state} />
          <button
            type="button"
            className="tl-tool"
            data-testid="schedule-button"
            title={t('timeline.scheduleTitle')}
            disabled={state.playing || off}
            onClick={() => setScheduling(true)}
          >
            ⏰
          </button>
          {state.schedule && left !== null ? (
            <span className="tl-schedule" data-testid="schedule-countdown">
              {formatClock(left)} {state.schedule.repeat === 'daily' ? '📅' : null}
              {state.schedule.repeat === 'hourly' ? '🔄' : null}
              <button
                type="button"
                className="tl-icon"
                title={t('timeline.cancelSchedule')}
                onClick={() => playback.cancelSchedule()}
              >
                ✕
              </button>
            </span>
          ) : null}
          <span className="tl-group" data-testid="playback-group" data-clock={playback.clockKind}>
            <FireButton
              className="tl-tool"
              title={t('timeline.playPause')}
              data-testid="play-toggle"
              data-playing={state.playing}
              disabled={off}
              onClick={() => playback.toggle()}
            >
              {state.playing ? '⏸️' : '▶️'} P
            </FireButton>
            <FireButton
              className="tl-tool"
              title={t('timeline.stop')}
              data-testid="playback-stop"
              disabled={off || (!state.playing && !state.paused)}
              onClick={() => playback.stop()}
            >
              ⏹️
            </FireButton>
            <button
              type="button"
              className={`tl-tool${state.loop ? ' on' : ''}`}
              title={t('timeline.loop')}
              data-testid="playback-loop"
              disabled={off}
              onClick={() => playback.setLoop(!state.loop)}
            >
              🔁{state.loop ? ' ✓' : ''}
            </button>
            <FireButton
              className="tl-tool"
              title={t('timeline.restartAll')}
              data-testid="restart-all"
              disabled={off || state.playing}
              onClick={() => void playback.restartAllInputs()}
            >
              🔄
            </FireButton>
            {state.currentCueId !== null && props.currentPos !== null ? (
              <span className="tl-current" data-testid="playback-position">
                {t('timeline.playbackPosition', {
                  icon: state.paused ? '⏸️' : '▶️',
                  n: props.currentPos,
                  count: props.cueCount,
                  time: minutesSeconds((state.remainingMs ?? 0) / 1000),
                })}
              </span>
            ) : null}
            {/* While a run is current the header's show status names a slow vMix. */}
            {state.currentCueId === null ? <VmixSlow /> : null}
          </span>
          {props.tools}
          {refresh ? (
            <span className="tl-group">
              {SIZES.map(({ size, label, pixels }) => (
                <button
                  key={size}
                  type="button"
                  className={`tl-tool${props.thumbSize === size ? ' on' : ''}`}
                  data-testid={`thumb-size-${label}`}
                  title={t('timeline.thumbSize', { size: pixels })}
                  onClick={() => props.onThumbSize(size)}
                >
                  {label}
                </button>
              ))}
              <button
                type="button"
                className="tl-tool"
                title={t('timeline.refreshThumbnails')}
                data-testid="refresh-thumbnails"
                disabled={refreshing}
                onClick={() => {
                  setRefreshing(true);
                  void refresh().finally(() => setRefreshing(false));
                }}
              >
                {refreshing ? '⏳' : '🔄'}
              </button>
              {refreshing && props.refreshNote ? (
                <span className="tl-refresh-note" data-testid="thumbnail-refresh-progress">
                  {props.refreshNote}
                </span>
              ) : null}
            </span>
          ) : null}
        </>
      ) : null}
      <span className="spacer" />
      {props.locked ? (
        <span className="lock-note" data-testid="timeline-locked">
          {t('showLock.readOnly')}
        </span>
      ) : null}
      <button
        type="button"
        className="btn primary"
        data-testid="add-cue"
        disabled={props.locked}
        title={props.locked ? t('showLock.unlockTooltip') : undefined}
        onClick={props.onAddCue}
      >
        {t('timeline.addCue')}
      </button>
      {scheduling ? (
        <ScheduleDialog
          onSchedule={(atMs, repeat) => playback.setSchedule(atMs, repeat)}
          onClose={() => setScheduling(false)}
        />
      ) : null}
    </div>
  );
}
