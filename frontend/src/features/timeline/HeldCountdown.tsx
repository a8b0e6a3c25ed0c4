// The countdown of a cue held past its length: what playback waits for instead of "0:00", and
// how long the cue is over.
import { useI18n } from '../../i18n/I18n';
import type { PlaybackWait } from '../../playback/playbackApi';
import { minutesSeconds } from '../../plan/cueLength';

export function HeldCountdown({ wait, overMs }: { wait: PlaybackWait; overMs: number | null }) {
  const { t } = useI18n();
  const text =
    wait.kind === 'clip'
      ? t('timeline.waitingForClip', {
          input: wait.input || wait.command,
          time: minutesSeconds((wait.leftMs ?? 0) / 1000),
        })
      : t('timeline.waitingForAnswer');
  return (
    <div className="tl-countdown tl-held" data-testid="countdown" data-wait={wait.kind}>
      <span className="tl-held-wait" data-testid="held-wait">
        ⏳ {text}
      </span>
      {overMs !== null ? (
        <span className="tl-held-over" data-testid="held-over">
          {t('timeline.overLength', { time: minutesSeconds(overMs / 1000) })}
        </span>
      ) : null}
    </div>
  );
}
