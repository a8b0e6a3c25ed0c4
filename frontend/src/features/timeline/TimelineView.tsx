// The rundown on screen: toolbar, one row per cue, footer, and the command menu. The view keeps
// only its own state (thumbnail size, armed ▶, open menu); the plan comes from the main view.
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type RefObject,
} from 'react';
import { useI18n } from '../../i18n/I18n';
import type { Config } from '../../model/config';
import type { CueItem, Plan, PlanHeader, VmixCommand } from '../../model/plan';
import type { VmixInput, VmixState } from '../../model/vmix';
import { useEnsureThumbnail } from '../../thumbs/useEnsureThumbnail';
import { commandPictureKey, mergePlanPictures, refreshAttempts } from '../../thumbs/planPictures';
import { safePicture } from '../../thumbs/picture';
import { prefetchThumbnails } from '../../thumbs/prefetch';
import { cacheLifetimeMs } from '../../thumbs/thumbnailCache';
import { usePlanPrefetch } from '../../thumbs/usePlanPictures';
import { errorText, useServices } from '../../ui/services';
import { useLatest } from '../../ui/useLatest';
import type { VmixApiService } from '../../vmix/VmixApiService';
import type { PlaybackApi, PlaybackWait } from '../../playback/playbackApi';
import { useShowLocked } from '../../plan/useShowLock';
import { isInDialog, isTypingTarget } from '../../ui/keyTargets';
import { ShowTools } from '../showTools/ShowTools';
import { CommandMenu } from './CommandMenu';
import type { CommandMenuEnv } from './commandMenuEnv';
import { lengthFromCommands } from '../../plan/cueLength';
import { cueWithCommands } from '../../plan/commandEdits';
import {
  commandFromDrop,
  dropPictureInput,
  readDroppedInput,
  type DroppedInput,
} from './dropRecords';
import { rowColours } from '../../ui/palette';
import { useRowWindow } from './rowWindow';
import { useStableInputs } from './stableInputs';
import type { MenuKind, RowEnv, ThumbSize } from './RowButtons';
import { TimelineRow, type RowActions } from './TimelineRow';
import { TimelineToolbar } from './TimelineToolbar';
import { useFollowPlayingRow } from './followRow';
import { RundownAgainstPlanNote } from './RundownAgainstPlanNote';
import { displayedTimes, totalDuration, type CueTimes } from '../../plan/timeMath';
import './timeline.css';

/** Two clicks on ▶ within this window start auto-playback at the cue. */
export const ARM_WINDOW_MS = 5000;
/** The first click's warning stays a little shorter than the window it announces. */
const ARM_WARNING_MS = 4500;

export interface TimelineViewProps {
  plan: Plan | null;
  /** The effective configuration (settings with the plan's overrides). */
  config: Config;
  dark: boolean;
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  mainService: VmixApiService | undefined;
  mainMock: boolean;
  adsMock: boolean;
  /** At least one main input is known. */
  connected: boolean;
  pending: ReadonlySet<string>;
  selectedCueId: string | null;
  webControllerRunning: boolean;
  onWebControllerSync?: () => void;
  playback: PlaybackApi;
  onSelectCue: (cueId: string) => void;
  onReorder: (from: number, to: number) => void;
  /** Resolves once the backend's answer is the working copy (a drop's picture waits for it). */
  onUpdateCue: (cue: CueItem) => void | Promise<void>;
  onUpdatePlan: (plan: Plan) => void;
  onSaveListDurations: CommandMenuEnv['onSaveListDurations'];
  onAddCue: () => void;
  onCreatePlan: () => void;
  /** The main instance's raw state (the replay tool reads it). */
  vmixState?: VmixState | null;
  /** Header edits of the show tools (overlays, category labels). */
  onUpdateHeader?: (header: PlanHeader) => void;
  onForceRefresh?: () => void;
}

interface MenuState {
  cueId: string;
  command: VmixCommand;
  x: number;
  y: number;
  kind: MenuKind;
}

export function TimelineView(props: TimelineViewProps) {
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const { plan, config, playback } = props;
  const ensureThumbnail = useEnsureThumbnail(config.snapshot_proxy_enabled);
  // "hover": a command's input picture is fetched when the pointer rests on it; otherwise the
  // pictures of the whole plan are fetched ahead. A stored picture shows either way.
  const onHover = config.thumbnail_mode === 'hover';
  const lifetimeMs = cacheLifetimeMs(config.thumbnail_cache_duration);
  usePlanPrefetch(props.plan, config.snapshot_proxy_enabled && !onHover, lifetimeMs);
  const [thumbSize, setThumbSize] = useState<ThumbSize>('medium');
  const [armed, setArmed] = useState<{ cueId: string; at: number } | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  // While a plan-wide picture refresh runs: how many pictures and how long, beside its ⏳.
  const [refreshNote, setRefreshNote] = useState<string | null>(null);
  const state = useSyncExternalStore(playback.subscribe, playback.getState);
  // Under the show lock the timeline fires but edits nothing: no edit entries, no ➕/🗑️, no
  // drag, no drop, no 🧮, no measuring and no new cue.
  const locked = useShowLocked();
  const editMode = !locked;
  const latest = useLatest({ props, armed, editMode });
  const scrollRef = useRef<HTMLDivElement>(null);

  // An armed ▶ falls back after its window, so a late second click arms again.
  useEffect(() => {
    if (!armed) return;
    const timer = setTimeout(() => setArmed(null), ARM_WINDOW_MS);
    return () => clearTimeout(timer);
  }, [armed]);

  // P starts, pauses and resumes auto-playback, unless the key goes into a field or a dialog,
  // or the operator switched keyboard shortcuts off.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'p' && event.key !== 'P') return;
      if (event.ctrlKey || event.metaKey || event.altKey || event.repeat) return;
      if (isTypingTarget(event.target) || isInDialog(event.target)) return;
      const { config: current, playback: engine, plan: open } = latest.current.props;
      if (current.keyboard_shortcuts_enabled === false || !open) return;
      event.preventDefault();
      engine.toggle();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [latest]);

  const defaultImageSec = Number(config.default_image_duration) || 0;
  const defaultImage = useCallback(
    () => Number(latest.current.props.config.default_image_duration) || 0,
    [latest],
  );

  const cueById = useCallback(
    (id: string) => latest.current.props.plan?.cues.find((cue) => cue.id === id),
    [latest],
  );

  /**
   * A dropped input without a picture gets one from the cache or the thumbnail server, set on
   * its command once the drop is in the working copy. Only that one field changes, in the plan
   * as it is by then: no cue round trip through the backend whose answer could overtake, or be
   * overtaken by, an edit the operator makes meanwhile.
   */
  const pictureForDrop = useCallback(
    async (
      cueId: string,
      command: VmixCommand,
      dropped: DroppedInput,
      added: void | Promise<void>,
    ) => {
      const { input, isAds } = dropPictureInput(dropped);
      const picture = await ensureThumbnail(input, isAds);
      await added;
      const plan = latest.current.props.plan;
      if (!picture || !plan) return;
      const { plan: next, changed } = mergePlanPictures(plan, {
        ...plan,
        cues: plan.cues
          .filter((cue) => cue.id === cueId)
          .map((cue) => ({
            ...cue,
            vmixCommands: (cue.vmixCommands ?? [])
              .filter((c) => c.id === command.id && !safePicture(c.thumbnail))
              .map((c) => ({ ...c, thumbnail: picture })),
          })),
      });
      if (changed) latest.current.props.onUpdatePlan(next);
    },
    [ensureThumbnail, latest],
  );

  const actions = useMemo<RowActions>(
    () => ({
      select: (cue) => {
        latest.current.props.onSelectCue(cue.id);
        notify(t('timeline.cueActivated', { pos: cue.pos }), 'info', 1500);
      },
      arm: (cue) => {
        const current = latest.current.armed;
        if (current?.cueId === cue.id && Date.now() - current.at < ARM_WINDOW_MS) {
          setArmed(null);
          latest.current.props.playback.jumpToCue(cue.id);
          notify(t('timeline.startAt', { n: cue.pos }), 'success', 2000);
        } else {
          setArmed({ cueId: cue.id, at: Date.now() });
          notify(t('timeline.armWarning', { n: cue.pos }), 'warning', ARM_WARNING_MS);
        }
      },
      calculateLength: (cue) => {
        if (!latest.current.editMode) return;
        const length = lengthFromCommands(
          cue.vmixCommands ?? [],
          latest.current.props.mainInputs,
          defaultImage(),
        );
        if (length === null) {
          notify(t('timeline.noPlayableCommands'), 'warning');
          return;
        }
        // 🧮 hands the length back to the commands: later command edits recompute it again.
        void latest.current.props.onUpdateCue({ ...cue, laenge: length, manualDuration: false });
        notify(
          t('timeline.lengthCalculated', { title: cue.live_grafik, value: length }),
          'success',
          2000,
        );
      },
      reorder: (from, to) => {
        if (!latest.current.editMode) return;
        latest.current.props.onReorder(from, to);
        notify(t('timeline.cueMoved', { from: from + 1, to: to + 1 }), 'success');
      },
      dropInput: (cueId, getData) => {
        if (!latest.current.editMode) return;
        const cue = cueById(cueId);
        if (!cue) {
          notify(t('messages.cueNotFound'), 'error');
          return;
        }
        try {
          const dropped = readDroppedInput(getData);
          if (!dropped) throw new Error('no input in the drop');
          const { config: current, mainInputs } = latest.current.props;
          const command = commandFromDrop(dropped, {
            transition: current.default_drag_transition || 'Cut',
            defaultImageDurationSec: defaultImage(),
            now: Date.now(),
          });
          const next = cueWithCommands(
            cue,
            [...(cue.vmixCommands ?? []), command],
            mainInputs,
            defaultImage(),
          );
          const added = latest.current.props.onUpdateCue(next);
          if (!command.thumbnail) void pictureForDrop(cueId, command, dropped, added);
          notify(
            t('timeline.inputAdded', {
              title: command.inputTitle ?? '',
              cue: cue.live_grafik || t('timeline.cueFallback', { pos: cue.pos }),
            }),
            'success',
          );
        } catch (error) {
          console.warn('drop on a cue', error);
          notify(t('timeline.addInputError'), 'error');
        }
      },
    }),
    [latest, notify, t, cueById, defaultImage, pictureForDrop],
  );

  const { mainMock, adsMock } = props;
  const mainInputs = useStableInputs(props.mainInputs);
  const adsInputs = useStableInputs(props.adsInputs);
  const showThumbnails = config.snapshot_proxy_enabled || mainMock || adsMock;
  const hoverFetch = useMemo<RowEnv['pictureOnHover']>(
    () =>
      onHover && config.snapshot_proxy_enabled
        ? (command) => {
            const key = commandPictureKey(command);
            if (!key) return;
            void prefetchThumbnails([key], {
              fetchSnapshot: (k) => bridge.call('FetchSnapshotFromProxy', k),
              maxAgeMs: lifetimeMs,
            });
          }
        : undefined,
    [onHover, config.snapshot_proxy_enabled, bridge, lifetimeMs],
  );
  const env = useMemo<RowEnv>(
    () => ({
      mainInputs,
      adsInputs,
      showThumbnails,
      thumbSize,
      imageSeconds: defaultImageSec,
      editMode,
      openMenu: (cueId, command, x, y, kind) => {
        if (kind === 'measure' && !latest.current.editMode) return;
        setMenu({ cueId, command, x, y, kind });
      },
      updateCue: (cue) => void latest.current.props.onUpdateCue(cue),
      pictureOnHover: hoverFetch,
    }),
    [
      mainInputs,
      adsInputs,
      showThumbnails,
      thumbSize,
      defaultImageSec,
      editMode,
      latest,
      hoverFetch,
    ],
  );

  const cues = plan?.cues;
  const playingIndex =
    cues && state.currentCueId ? cues.findIndex((cue) => cue.id === state.currentCueId) : -1;
  useFollowPlayingRow(scrollRef, state.currentCueId, playingIndex);
  const times = useMemo(
    () => displayedTimes(plan?.header.von, cues ?? []),
    [plan?.header.von, cues],
  );

  const refreshThumbnails = useCallback(async () => {
    const current = latest.current.props.plan;
    if (!current) return;
    const count = refreshAttempts(current);
    // The backend asks for one picture at a time with a pause of 100 ms after each.
    notify(t('timeline.refreshingThumbnails'), 'info');
    setRefreshNote(
      t('timeline.refreshingThumbnailsCount', {
        count,
        seconds: Math.max(1, Math.ceil(count / 10)),
      }),
    );
    try {
      const answer = await bridge.call('RefreshAllThumbnailsInPlan', current);
      // The page may have changed the plan while the refresh ran: only the pictures of the
      // answer are taken, into the plan as it is now.
      const now = latest.current.props.plan;
      if (now) latest.current.props.onUpdatePlan(mergePlanPictures(now, answer).plan);
      notify(t('timeline.thumbnailsRefreshed'), 'success');
    } catch (error) {
      console.warn('RefreshAllThumbnailsInPlan', errorText(error));
      notify(t('timeline.thumbnailsRefreshError'), 'error');
    } finally {
      setRefreshNote(null);
    }
  }, [bridge, latest, notify, t]);

  if (!plan || !cues) {
    return (
      <section className="timeline tl-empty-plan" data-testid="timeline">
        <div className="tl-empty-icon">📋</div>
        <h2>{t('timeline.noPlanLoaded')}</h2>
        <p>{t('timeline.createNewPlan')}</p>
        <button type="button" className="btn primary" onClick={props.onCreatePlan}>
          {t('timeline.createNewPlanButton')}
        </button>
      </section>
    );
  }

  const menuCue = menu ? cues.find((cue) => cue.id === menu.cueId) : undefined;
  const currentIndex = playingIndex;
  const column = config.live_grafik_column_name || t('timeline.liveGrafik');

  return (
    <section className="timeline" data-testid="timeline">
      <TimelineToolbar
        cueCount={cues.length}
        playback={playback}
        state={state}
        currentPos={currentIndex >= 0 ? currentIndex + 1 : null}
        webControllerRunning={props.webControllerRunning}
        onWebControllerSync={props.onWebControllerSync}
        thumbSize={thumbSize}
        onThumbSize={setThumbSize}
        onRefreshThumbnails={config.snapshot_proxy_enabled ? refreshThumbnails : null}
        refreshNote={refreshNote}
        onAddCue={props.onAddCue}
        locked={locked}
        tools={
          <ShowTools
            header={plan.header}
            mainInputs={mainInputs}
            vmixState={props.vmixState ?? null}
            mainService={props.mainService}
            shortcutsEnabled={config.keyboard_shortcuts_enabled !== false}
            onUpdateHeader={(header) => props.onUpdateHeader?.(header)}
            onForceRefresh={() => props.onForceRefresh?.()}
          />
        }
      />
      <div className="tl-scroll" data-testid="timeline-scroll" ref={scrollRef}>
        <TimelineTable
          scrollRef={scrollRef}
          cues={cues}
          times={times}
          column={column}
          dark={props.dark}
          selectedCueId={props.selectedCueId}
          pending={props.pending}
          playingCueId={state.currentCueId}
          paused={state.paused}
          remainingMs={state.remainingMs}
          wait={state.wait}
          overMs={state.overMs}
          armedCueId={armed?.cueId ?? null}
          env={env}
          actions={actions}
        />
        {cues.length === 0 ? (
          <p className="cue-empty" data-testid="no-cues">
            {t('timeline.noCues')}
          </p>
        ) : null}
      </div>
      <footer className="tl-footer">
        <span data-testid="total-duration">
          {t('timeline.totalDuration', { total: totalDuration(times) })}
        </span>
        <RundownAgainstPlanNote header={plan.header} cues={cues} />
        <span data-testid="connection-status">
          {props.connected ? t('timeline.statusConnected') : t('timeline.statusDisconnected')}
        </span>
      </footer>
      {menu && menuCue ? (
        <CommandMenu
          cue={menuCue}
          command={menu.command}
          x={menu.x}
          y={menu.y}
          kind={menu.kind}
          editMode={editMode}
          env={{
            mainInputs: props.mainInputs,
            adsInputs: props.adsInputs,
            mainService: props.mainService,
            mainMock,
            playing: state.playing,
            config,
            onSaveListDurations: props.onSaveListDurations,
            ensureThumbnail,
          }}
          onUpdateCue={(cue) => {
            const next = cue.manualDuration
              ? cue
              : cueWithCommands(cue, cue.vmixCommands ?? [], mainInputs, defaultImageSec);
            void props.onUpdateCue(next);
          }}
          onClose={() => setMenu(null)}
        />
      ) : null}
    </section>
  );
}

interface TimelineTableProps {
  scrollRef: RefObject<HTMLDivElement | null>;
  cues: readonly CueItem[];
  times: readonly CueTimes[];
  column: string;
  dark: boolean;
  selectedCueId: string | null;
  pending: ReadonlySet<string>;
  playingCueId: string | null;
  /** The playing cue is held by a pause. */
  paused: boolean;
  remainingMs: number | null;
  wait: PlaybackWait | null;
  overMs: number | null;
  armedCueId: string | null;
  env: RowEnv;
  actions: RowActions;
}

/**
 * The table, memoised apart from the view: the main view renders on every activity-feed event,
 * and none of that reaches the rows unless what they draw changed.
 */
const TimelineTable = memo(function TimelineTable(props: TimelineTableProps) {
  const { t } = useI18n();
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const ids = useMemo(() => props.cues.map((cue) => cue.id), [props.cues]);
  const range = useRowWindow(ids, props.scrollRef, bodyRef);
  const columns = 6;
  return (
    <table className="cue-table tl-table">
      <thead>
        <tr>
          <th className="tl-pos">{t('timeline.pos')}</th>
          <th className="tl-time">{t('timeline.zeit')}</th>
          <th className="tl-grafik" data-testid="column-live-grafik">
            {props.column}
          </th>
          <th className="tl-segment">{t('timeline.beitrag')}</th>
          <th className="tl-location">
            {t('timeline.sendeort')}
            <br />
            <span className="tl-muted">{t('timeline.technicalNotes')}</span>
          </th>
          <th className="tl-tv">{t('timeline.tvTon')}</th>
        </tr>
      </thead>
      <tbody ref={bodyRef}>
        {range.topPx > 0 ? (
          <tr className="tl-spacer" aria-hidden="true">
            <td colSpan={columns} style={{ height: range.topPx }} />
          </tr>
        ) : null}
        {props.cues.slice(range.first, range.last).map((cue, offset) => {
          const index = range.first + offset;
          const playing = cue.id === props.playingCueId;
          return (
            <TimelineRow
              key={cue.id}
              cue={cue}
              index={index}
              start={props.times[index]?.start ?? ''}
              end={props.times[index]?.end ?? ''}
              colours={rowColours(cue.live_grafik_color, props.dark)}
              selected={cue.id === props.selectedCueId}
              pending={props.pending.has(cue.id)}
              playing={playing}
              paused={playing && props.paused}
              armed={cue.id === props.armedCueId}
              countdownMs={playing ? props.remainingMs : null}
              wait={playing ? props.wait : null}
              overMs={playing ? props.overMs : null}
              env={props.env}
              actions={props.actions}
            />
          );
        })}
        {range.bottomPx > 0 ? (
          <tr className="tl-spacer" aria-hidden="true">
            <td colSpan={columns} style={{ height: range.bottomPx }} />
          </tr>
        ) : null}
      </tbody>
    </table>
  );
});
