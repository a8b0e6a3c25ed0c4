// The timeline toolbar's show tools: CAT (vMix categories), OVL (show overlays) and, while vMix
// runs a replay, REP (instant replay). One popover is open at a time; a click outside closes it.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useExecution } from '../../exec/ExecutorContext';
import { useI18n } from '../../i18n/I18n';
import type { PlanHeader } from '../../model/plan';
import type { VmixInput, VmixState } from '../../model/vmix';
import { useServices } from '../../ui/services';
import { useLatest } from '../../ui/useLatest';
import type { VmixApiService } from '../../vmix/VmixApiService';
import { CategoryPopover } from './CategoryPopover';
import { hasCategoryLabels, selectCategoryCommand } from './categories';
import { OverlayPopover } from './OverlayPopover';
import { manualToggleCommand, manualToggleLog, overlayBadges } from './overlayRules';
import { ReplayDesk } from './replayDesk';
import { ReplayPopover } from './ReplayPopover';
import {
  readPreset,
  replayKeyFor,
  REPLAY_PRESETS,
  writePreset,
  type PresetIndex,
} from './replayRules';
import './showTools.css';

type Tool = 'categories' | 'overlays' | 'replay';

export interface ShowToolsProps {
  header: PlanHeader;
  mainInputs: readonly VmixInput[];
  /** The main instance's last state document (replay, recording, cameras). */
  vmixState: VmixState | null;
  mainService: VmixApiService | undefined;
  /** `keyboard_shortcuts_enabled` of the effective configuration. */
  shortcutsEnabled: boolean;
  onUpdateHeader: (header: PlanHeader) => void;
  /** A forced vMix refresh. */
  onForceRefresh: () => void;
}

export function ShowTools(props: ShowToolsProps) {
  const { t } = useI18n();
  const { bridge } = useServices();
  const { executor } = useExecution();
  const [open, setOpen] = useState<Tool | null>(null);
  const [preset, setPreset] = useState<PresetIndex>(() => readPreset());
  const latest = useLatest({ props, open, preset, executor });
  const toolsRef = useRef<HTMLSpanElement>(null);

  const log = useCallback(
    (line: string) => void bridge.call('LogMessage', line).catch(() => undefined),
    [bridge],
  );

  const desk = useMemo(
    () =>
      new ReplayDesk({
        service: () => latest.current.props.mainService,
        send: (fn, params) => latest.current.executor.rawSend(fn, params),
        recording: () => latest.current.props.vmixState?.replay.recording === true,
        log,
        refresh: () => latest.current.props.onForceRefresh(),
      }),
    [latest, log],
  );
  useEffect(() => () => desk.dispose(), [desk]);
  const deskState = useSyncExternalStore(desk.subscribe, desk.getState);

  const replay = props.vmixState?.replay;
  const replayOn = replay?.active === true && replay.camCount > 0;
  const shown = open === 'replay' && !replayOn ? null : open;

  // A click anywhere outside the tools and their popover closes it; a click on another tool's
  // button opens that one instead.
  useEffect(() => {
    if (shown === null) return;
    const onDown = (e: MouseEvent) => {
      if (toolsRef.current && !toolsRef.current.contains(e.target as Node)) setOpen(null);
    };
    document.addEventListener('mousedown', onDown, true);
    return () => document.removeEventListener('mousedown', onDown, true);
  }, [shown]);

  // The replay keys, while vMix runs a replay and the shortcuts are on.
  useEffect(() => {
    if (!replayOn || !props.shortcutsEnabled) return;
    const onKey = (e: KeyboardEvent) => {
      const key = replayKeyFor(e);
      if (!key) return;
      if (key.kind === 'stop') {
        if (latest.current.open !== 'replay') return;
        e.preventDefault();
        void desk.stopEvents();
        return;
      }
      e.preventDefault();
      void desk.replayLast(REPLAY_PRESETS[latest.current.preset].seconds[key.slot]);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [replayOn, props.shortcutsEnabled, desk, latest]);

  const toggle = (tool: Tool) => {
    const next = shown === tool ? null : tool;
    setOpen(next);
    if (next === 'replay') desk.opened();
  };

  const { header } = props;
  const badges = overlayBadges(header);

  return (
    <span className="st-tools" data-testid="show-tools" ref={toolsRef}>
      <span className="st-anchor">
        <button
          type="button"
          className={`tl-tool st-tool${hasCategoryLabels(header.categoryLabels) ? ' st-green' : ''}`}
          data-testid="tool-categories"
          aria-expanded={shown === 'categories'}
          title={t('timeline.categories.title')}
          onClick={() => toggle('categories')}
        >
          {t('timeline.categories.tool')}
        </button>
        {shown === 'categories' ? (
          <CategoryPopover
            labels={header.categoryLabels}
            onLabels={(categoryLabels) =>
              latest.current.props.onUpdateHeader({
                ...latest.current.props.header,
                categoryLabels,
              })
            }
            onSelect={(id, label) => {
              // A failure shows as the executor's own toast.
              executor.execute(selectCategoryCommand(id, label)).catch(() => undefined);
            }}
          />
        ) : null}
      </span>
      <span className="st-anchor">
        <button
          type="button"
          className={`tl-tool st-tool${badges.length > 0 ? ' st-amber' : ''}`}
          data-testid="tool-overlays"
          aria-expanded={shown === 'overlays'}
          title={t('overlay.title')}
          onClick={() => toggle('overlays')}
        >
          {t('overlay.tool')}
          {badges.map((badge) => (
            <span
              key={badge.channel}
              className="st-badge"
              data-testid="overlay-badge"
              data-no-cue={badge.noCue}
            >
              {badge.channel}
              {badge.noCue ? <span className="st-dot" /> : null}
            </span>
          ))}
        </button>
        {shown === 'overlays' ? (
          <OverlayPopover
            header={header}
            inputs={props.mainInputs}
            onUpdateHeader={(next) => latest.current.props.onUpdateHeader(next)}
            onToggle={(channel, inputKey) => {
              log(manualToggleLog(channel, inputKey));
              executor.execute(manualToggleCommand(channel, inputKey)).catch(() => undefined);
            }}
          />
        ) : null}
      </span>
      {replayOn && replay ? (
        <span className="st-anchor">
          <button
            type="button"
            className={`tl-tool st-tool${replay.recording ? ' st-red' : ''}`}
            data-testid="tool-replay"
            data-recording={replay.recording}
            aria-expanded={shown === 'replay'}
            title={t('replay.title')}
            onClick={() => toggle('replay')}
          >
            {t('replay.tool')}
            {replay.recording ? <span className="st-badge st-rec">{t('replay.rec')}</span> : null}
          </button>
          {shown === 'replay' ? (
            <ReplayPopover
              replay={replay}
              desk={deskState}
              preset={preset}
              onPreset={(next) => {
                setPreset(next);
                writePreset(next);
              }}
              onRecord={() => void desk.pressRecord()}
              onReplay={(camera, seconds) => void desk.replay(camera, seconds)}
              onStop={() => void desk.stopEvents()}
            />
          ) : null}
        </span>
      ) : null}
    </span>
  );
}
