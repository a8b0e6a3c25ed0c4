// The instant replay panel: recording, the look-back preset, one button per camera and time,
// and the stop of replay playback.
import { useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { VmixReplayState } from '../../model/vmix';
import { FireButton } from '../../ui/FireButton';
import type { ReplayDeskState, ReplayProblem } from './replayDesk';
import { gridColumns, readCameraNames, REPLAY_PRESETS, type PresetIndex } from './replayRules';

export interface ReplayPopoverProps {
  replay: VmixReplayState;
  desk: ReplayDeskState;
  preset: PresetIndex;
  onPreset: (preset: PresetIndex) => void;
  onRecord: () => void;
  onReplay: (camera: number, seconds: number) => void;
  onStop: () => void;
}

const PROBLEM_KEYS: Record<Exclude<ReplayProblem['kind'], 'error'>, string> = {
  noService: 'replay.noService',
  notRecording: 'replay.notRecording',
  failed: 'replay.failed',
};

export function ReplayPopover(props: ReplayPopoverProps) {
  const { t } = useI18n();
  const { replay, desk } = props;
  // The names are set up before a show; reading them once per opening is enough.
  const [names] = useState(readCameraNames);
  const seconds = REPLAY_PRESETS[props.preset].seconds;
  const enabled = replay.recording && !desk.busy;
  const problem = desk.problem;
  const cameras = Array.from({ length: replay.camCount }, (_, i) => i + 1);
  const columns = gridColumns(replay.camCount);

  return (
    <div
      className={`st-popover st-replay${columns === 4 ? ' wide' : ''}`}
      role="dialog"
      data-testid="replay-popover"
    >
      <h3 className="st-title">{t('replay.title')}</h3>
      <div className="st-replay-controls">
        <FireButton
          className={`st-record${replay.recording ? ' recording' : ''}${desk.stopArmed ? ' armed' : ''}`}
          data-testid="replay-record"
          data-recording={replay.recording}
          title={t('replay.recordTooltip')}
          onClick={props.onRecord}
        >
          {desk.stopArmed
            ? t('replay.confirm')
            : replay.recording
              ? t('replay.recording')
              : t('replay.startRecording')}
        </FireButton>
        <select
          className="st-select"
          data-testid="replay-preset"
          aria-label={t('replay.preset')}
          value={props.preset}
          onChange={(e) => props.onPreset(Number(e.target.value) as PresetIndex)}
        >
          {REPLAY_PRESETS.map((preset, index) => (
            <option key={preset.key} value={index}>
              {t(preset.key)}
            </option>
          ))}
        </select>
        <FireButton
          className="st-small st-stop"
          data-testid="replay-stop"
          title={t('replay.stopTooltip')}
          onClick={props.onStop}
        >
          {t('replay.stop')}
        </FireButton>
      </div>
      <div
        className="st-camera-grid"
        data-testid="replay-cameras"
        style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
      >
        {cameras.map((camera) => {
          const name = names[camera - 1]?.trim() || t('replay.camName', { number: camera });
          return (
            <div className="st-camera" key={camera} data-testid={`replay-camera-${camera}`}>
              <span className="st-camera-name">
                {replay.cameraA === camera ? '◉ ' : ''}
                {name}
              </span>
              <span className="st-camera-buttons">
                {seconds.map((s) => (
                  <FireButton
                    key={s}
                    className="st-small"
                    data-testid={`replay-${camera}-${s}`}
                    disabled={!enabled}
                    onClick={() => props.onReplay(camera, s)}
                  >
                    -{s}s
                  </FireButton>
                ))}
              </span>
            </div>
          );
        })}
      </div>
      {!replay.recording ? (
        <p className="st-warning" data-testid="replay-needs-recording">
          {t('replay.needsRecording')}
        </p>
      ) : null}
      {problem ? (
        <p className="st-error" role="alert" data-testid="replay-error">
          {problem.kind === 'error'
            ? problem.message
            : t(
                PROBLEM_KEYS[problem.kind],
                problem.kind === 'failed' ? { command: problem.fn } : {},
              )}
        </p>
      ) : null}
    </div>
  );
}
