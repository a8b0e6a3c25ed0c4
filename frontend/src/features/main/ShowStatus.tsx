// The header's show status while a run is current (playing or paused): the current cue's
// remaining time large enough to read across a control room, the show's over/under against
// its plan, the expected end as a time of day and the next cue. Display only.
import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { CueItem } from '../../model/plan';
import { cueLengthOrZero, formatCueLength } from '../../plan/lengthRule';
import type { PlaybackApi } from '../../playback/playbackApi';
import {
  formatOverUnder,
  showStanding,
  standingKind,
  type ShowStanding,
} from '../../playback/standing';
import { formatClock } from './HeaderBar';

const TICK_MS = 1000;

/** Re-renders once a second while `on`: the over/under and the expected end move with time. */
function useTick(on: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!on) return;
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, [on]);
  return now;
}

export interface ShowStatusProps {
  playback: PlaybackApi;
  cues: readonly CueItem[];
  /**
   * What the run waits for beyond its plan (a held cue's reason, a slow vMix), drawn at the end
   * of the status by whoever knows it.
   */
  notice?: ReactNode;
}

export function ShowStatus({ playback, cues, notice }: ShowStatusProps) {
  const { t } = useI18n();
  const state = useSyncExternalStore(playback.subscribe, playback.getState);
  const running = state.currentCueId !== null && (state.playing || state.paused);
  const wallNow = useTick(running);
  if (!running) return null;
  const position = playback.position?.() ?? null;
  const index = cues.findIndex((cue) => cue.id === state.currentCueId);
  if (index < 0) return null;
  const standing: ShowStanding | null = position
    ? showStanding(
        cues.map((cue) => cueLengthOrZero(cue.laenge) * 1000),
        { ...position, currentIndex: index },
        state.loop,
      )
    : null;
  const next = standing?.nextIndex != null ? cues[standing.nextIndex] : undefined;
  const nextName = next
    ? next.live_grafik || t('timeline.cueFallback', { pos: next.pos })
    : t('showStatus.endOfRundown');
  const over = standing?.overUnderMs ?? 0;
  const kind = standingKind(over);
  const overText = formatOverUnder(over);
  const overTitle =
    kind === 'onTime'
      ? t('showStatus.onTime')
      : t(over > 0 ? 'showStatus.behind' : 'showStatus.ahead', { time: overText.slice(1) });
  const remaining = formatCueLength((state.remainingMs ?? 0) / 1000);

  return (
    <div
      className={`show-status${state.paused ? ' paused' : ''}`}
      data-testid="show-status"
      data-paused={state.paused || undefined}
      role="status"
    >
      <span
        className={`show-remaining${state.paused ? ' stopped' : ''}`}
        data-testid="show-remaining"
        title={t('showStatus.remaining')}
      >
        {remaining}
      </span>
      <span className="show-state" data-testid="show-state">
        {state.paused ? (
          <span className="show-paused" data-testid="show-paused">
            ⏸ {t('showStatus.paused')}
          </span>
        ) : (
          <span className="show-playing">▶</span>
        )}
        <span className="show-cue">
          {t('showStatus.cuePosition', { n: index + 1, count: cues.length })}
        </span>
      </span>
      <span className="show-field">
        <span className="show-caption">{t('showStatus.overUnder')}</span>
        <span
          className={`show-over ${kind}`}
          data-testid="show-over-under"
          data-kind={kind}
          title={overTitle}
        >
          {overText}
        </span>
      </span>
      <span className="show-field">
        <span className="show-caption">{t('showStatus.expectedEnd')}</span>
        <span className="show-value" data-testid="show-expected-end">
          {standing ? formatClock(new Date(wallNow + standing.toEndMs)) : '–'}
        </span>
      </span>
      <span className="show-field show-next-field">
        <span className="show-caption">{t('showStatus.next')}</span>
        <span className="show-next" data-testid="show-next" title={nextName}>
          {nextName}
        </span>
      </span>
      {notice ? (
        <span className="show-notice" data-testid="show-status-notice">
          {notice}
        </span>
      ) : null}
    </div>
  );
}
