import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from 'react';
import { I18nProvider, makeI18n } from '../../i18n/I18n';
import { htmlDir, htmlLang } from '../../i18n/locale';
import type { Config } from '../../model/config';
import type { PlanStore } from '../../plan/planStore';
import { PlanStoreProvider } from '../../plan/usePlanState';
import { ShowLock } from '../../plan/showLock';
import { ServicesProvider, errorText, type Services } from '../../ui/services';
import { enrichInputs } from '../../vmix/enrichInputs';
import { ExecutionProvider } from '../../exec/ExecutorContext';
import type { ShowServices } from '../../services/showServices';
import { useLatest } from '../../ui/useLatest';
import { LogViewer } from '../logs/LogViewer';
import { PlanNameDialog } from '../files/PlanNameDialog';
import { PlanDataDialog } from '../planData/PlanDataDialog';
import { SettingsDialog } from '../settings/SettingsDialog';
import { BackendLostBanner, useBackendLost } from './BackendLostBanner';
import { effectiveConfig, fallbackConfig, withForcedValues } from '../../plan/effectiveConfig';
import { documentTitle } from '../../plan/fileNames';
import { HeaderBar, type OpenDialog } from './HeaderBar';
import { VmixSlow } from '../timeline/VmixSlow';
import { ShowStatus } from './ShowStatus';
import { LoadingScreen } from './LoadingScreen';
import { offerShowLock, switchShowLock } from './showLockSwitch';
import { SidePanel } from './SidePanel';
import { InputBrowser } from '../inputBrowser/InputBrowser';
import { placeToastLane, TOAST_LANE_VARS } from './toastLane';
import { UpdateBanner } from './UpdateBanner';
import { usePlanFiles } from './usePlanFiles';
import { useShortcuts } from './useShortcuts';
import { WelcomeScreen } from './WelcomeScreen';
import { TimelineView } from '../timeline/TimelineView';
import { CommandBuilder } from '../builder/CommandBuilder';
import { CueEditor } from '../cueEditor/CueEditor';
import type { CommandBuilderProps } from '../builder/types';
import { useCueOperations } from '../timeline/cueOperations';
import { pendingCueIds } from '../../plan/pendingCues';
import './main.css';

declare global {
  interface Window {
    showNotification?: (text: string, level?: string, ms?: number) => void;
    reloadVmixData?: () => Promise<void>;
    updateMockMode?: () => Promise<void>;
  }
}

/**
 * The main view: owns the settings, theme and language, draws header, main area and dialogs.
 * The open plan lives in the plan store; the vMix link, the tally, the executor, the tablets'
 * handler and playback are the show services, built once for the bridge outside the views.
 */
export function MainView({
  services,
  planStore: store,
  show,
  quitButton,
  commandBuilder = CommandBuilder,
}: {
  services: Services;
  planStore: PlanStore;
  show: ShowServices;
  /** The browser host's stand-in for the window's close button. */
  quitButton?: React.ReactNode;
  /** The command builder the cue editor opens (tests may give a stand-in). */
  commandBuilder?: React.ComponentType<CommandBuilderProps>;
}) {
  const { bridge, notify } = services;
  const [config, setConfig] = useState<Config | null>(null);
  const { plan, filePath, modified, layout, selectedCueId, appended } = useSyncExternalStore(
    store.subscribe,
    store.getState,
  );
  const [dialog, setDialog] = useState<OpenDialog>(null);
  // The cue the editor dialog is open for; selecting a cue in the timeline opens it.
  const [editorCueId, setEditorCueId] = useState<string | null>(null);
  const [webControllerRunning, setWebControllerRunning] = useState(false);

  const mainAreaRef = useRef<HTMLElement>(null);
  const language = config?.language || 'DE';
  const i18n = useMemo(() => makeI18n(language), [language]);
  const { t } = i18n;
  const dark = (config?.theme ?? 'light') === 'dark';

  useEffect(() => {
    document.documentElement.dataset.theme = dark ? 'dark' : 'light';
  }, [dark]);
  useEffect(() => {
    document.documentElement.lang = htmlLang(language);
    document.documentElement.dir = htmlDir(language);
  }, [language]);
  useEffect(() => {
    document.title = documentTitle(filePath, modified);
  }, [filePath, modified]);

  // The toasts' lane (see styles.css): measured from the main area, the timeline's rows and
  // footer and the side panel, again whenever one of them changes size or the layout changes.
  const loaded = config !== null;
  const hasPlan = plan !== null;
  useEffect(() => {
    const area = mainAreaRef.current;
    if (!area) return;
    const root = document.documentElement;
    const place = () => placeToastLane(area, root);
    place();
    window.addEventListener('resize', place);
    if (typeof ResizeObserver === 'undefined') {
      return () => window.removeEventListener('resize', place); // jsdom has none
    }
    const observer = new ResizeObserver(place);
    observer.observe(area);
    for (const part of area.querySelectorAll('.tl-scroll, .tl-footer, .side-panel'))
      observer.observe(part);
    return () => {
      observer.disconnect();
      window.removeEventListener('resize', place);
      for (const name of TOAST_LANE_VARS) root.style.removeProperty(name);
    };
  }, [loaded, hasPlan, layout]);

  const backendLost = useBackendLost(bridge);
  // What the page knows of both vMix instances; the activity feed's map is not part of it, so
  // a feed event re-renders only what its tally changes, never this view.
  const vmix = useSyncExternalStore(show.link.subscribe, show.link.getSnapshot);
  const { link: vmixLink } = show;
  useEffect(() => {
    if (config) vmixLink.setConfig(config);
  }, [vmixLink, config]);
  // Without its backend the page knows nothing new of vMix: no "connected" from old answers.
  const mainConnected = vmix.link.main.connected && !backendLost;
  const tallyLost = vmix.feedLost && !vmix.mock.main;

  // Start: the settings; the vMix refresh starts once they are in.
  useEffect(() => {
    let current = true;
    void (async () => {
      let loaded: Config;
      try {
        const answer = await bridge.call('LoadConfig');
        loaded = answer ? withForcedValues(answer) : fallbackConfig();
      } catch (error) {
        console.warn('LoadConfig failed, using the built-in settings', error);
        notify('Fehler beim Laden der Anwendungsdaten', 'error');
        loaded = fallbackConfig();
      }
      if (current) setConfig(loaded);
    })();
    return () => {
      current = false;
    };
  }, [bridge, notify]);

  // Start, in parallel: recent files and the web controller flag.
  useEffect(() => {
    bridge.call('GetRecentFiles').then(
      (list) => store.setRecent(Array.isArray(list) ? list : []),
      () => store.setRecent([]),
    );
    bridge.call('GetWebControllerStatus').then(
      (status) => setWebControllerRunning(status?.running === true),
      () => setWebControllerRunning(false),
    );
  }, [bridge, store]);

  // The show lock follows the open plan. Connected before the store (see ShowLock.connect).
  const showLock = useMemo(() => new ShowLock(store), [store]);
  useEffect(() => showLock.connect(bridge), [showLock, bridge]);
  // The backend's document events: the store follows the file, its mark and the recent list.
  useEffect(() => store.connect(), [store]);

  const files = usePlanFiles(services, i18n, store);
  const cueOps = useCueOperations(services, store, t);
  const editorCue = editorCueId ? plan?.cues.find((cue) => cue.id === editorCueId) : undefined;
  // The cue went away (deleted elsewhere, another plan opened): its editor closes, and a cue of
  // the same id that turns up later does not open it again.
  if (editorCueId && !editorCue) setEditorCueId(null);

  // The backend's file events, as the operator sees them.
  useEffect(() => {
    const offs = [
      bridge.on('file-opened', (next) => {
        if (!next) return;
        store.opened(next);
        notify(t('messages.planLoadedSuccess', { name: next.name }), 'success');
      }),
      bridge.on('file-saved', () => notify(t('messages.saved'), 'success')),
      bridge.on('webctrl-status', (value) => setWebControllerRunning(value?.running === true)),
    ];
    return () => offs.forEach((off) => off());
  }, [bridge, notify, store, t]);

  const saveConfig = useCallback(
    async (next: Config) => {
      const forced = withForcedValues(next);
      await bridge.call('SaveConfig', forced);
      setConfig(forced);
      vmixLink.setConfig(forced);
      void vmixLink.refresh(false);
    },
    [bridge, vmixLink],
  );

  const toggleTheme = useCallback(async () => {
    if (!config) return;
    const theme = dark ? 'light' : 'dark';
    try {
      await saveConfig({ ...config, theme });
      notify(t(theme === 'dark' ? 'layoutUI.themeDark' : 'layoutUI.themeLight'), 'info', 1000);
    } catch (error) {
      notify(errorText(error), 'error');
    }
  }, [config, dark, saveConfig, notify, t]);

  // Hooks for other views and the mock-mode change event.
  const { reload, updateMockMode } = vmixLink;
  useEffect(() => {
    window.showNotification = (text, level, ms) => notify(text, level, ms);
    window.reloadVmixData = reload;
    window.updateMockMode = updateMockMode;
    const onMockChanged = () => {
      void (async () => {
        await updateMockMode();
        try {
          const answer = await bridge.call('LoadConfig');
          if (answer) setConfig(answer);
        } catch (error) {
          console.warn('LoadConfig after a mock-mode change', error);
        }
        await reload();
      })();
    };
    window.addEventListener('mock-mode-changed', onMockChanged);
    return () => window.removeEventListener('mock-mode-changed', onMockChanged);
  }, [notify, reload, updateMockMode, bridge]);

  const effective = useMemo(
    () => (config ? effectiveConfig(config, plan?.header) : null),
    [config, plan?.header],
  );
  const mainInputs = useMemo(
    () => enrichInputs(vmix.inputs.main, plan?.header.videoListDurations),
    [vmix.inputs.main, plan?.header.videoListDurations],
  );

  const pending = useMemo(
    () => pendingCueIds(plan, appended, mainInputs, vmix.inputs.ads),
    [plan, appended, mainInputs, vmix.inputs.ads],
  );

  // The services read the newest derived state at the moment they run.
  useLayoutEffect(() => {
    show.setView({ t, effective, mainInputs, pending });
  });
  const { playback, tally } = show;
  const latest = useLatest({ t });

  // A run that starts while the timeline is unlocked offers the lock; the start waits for nothing.
  useEffect(() => {
    // A run is on from its start until it stops; a pause and its resume are the same run.
    const running = () => {
      const state = playback.getState();
      return state.playing || state.paused;
    };
    let wasRunning = running();
    return playback.subscribe(() => {
      const now = running();
      if (now && !wasRunning) offerShowLock(showLock, notify, latest.current.t);
      wasRunning = now;
    });
  }, [playback, showLock, notify, latest]);

  // Every send of a run would fail without the backend, one toast after another: the run stops
  // (a scheduled start too) and the plan stays on screen.
  useEffect(() => {
    if (!backendLost) return;
    const state = playback.getState();
    if (state.playing || state.paused) playback.stop();
    if (state.schedule) playback.cancelSchedule();
  }, [backendLost, playback]);

  useShortcuts({
    services,
    config,
    connected: mainConnected,
    plan,
    refresh: vmixLink.refresh,
    executor: show.executor,
    files,
    toggleLock: () => switchShowLock(showLock, !showLock.isLocked(), notify, t),
  });

  const servicesValue = services;
  if (!config || !effective) {
    return (
      <I18nProvider language={language}>
        <LoadingScreen
          connected={mainConnected}
          inputCount={vmix.inputs.main.length}
          lastUpdate={vmix.lastUpdate}
        />
      </I18nProvider>
    );
  }

  // Layout split: the input browser; layout ptz keeps the PTZ area of the side panel.
  const side =
    layout === 'focus' ? null : layout === 'split' ? (
      <InputBrowser
        config={config}
        main={mainInputs}
        ads={vmix.inputs.ads}
        connected={{ main: mainConnected, ads: vmix.link.ads.connected && !backendLost }}
        mock={vmix.mock}
        tallyLost={tallyLost}
        state={vmix.raw.main}
        tally={tally}
        videoListDurations={plan?.header.videoListDurations}
        onSaveListDurations={cueOps.saveListDurations}
        mainService={vmix.services.main}
      />
    ) : (
      <SidePanel
        layout={layout}
        inputs={mainInputs}
        connected={mainConnected}
        mock={vmix.mock.main}
        tallyLost={tallyLost}
        state={vmix.raw.main}
        tally={tally}
      />
    );

  return (
    <I18nProvider language={language}>
      <ServicesProvider value={servicesValue}>
        <PlanStoreProvider value={store} showLock={showLock}>
          <ExecutionProvider value={show}>
            <div className="main-view" data-testid="main-view" data-layout={layout}>
              <BackendLostBanner lost={backendLost} />
              <UpdateBanner />
              <HeaderBar
                dark={dark}
                connected={mainConnected}
                mock={vmix.mock.main}
                tallyLost={tallyLost}
                webControllerRunning={webControllerRunning}
                onOpen={() => void files.open()}
                onOpenRecent={(path) => void files.openPath(path, true)}
                onAppend={() => void files.append()}
                onRescan={() =>
                  void vmixLink
                    .refresh(false)
                    .then(() => notify(t('messages.inputsRescanned'), 'success', 2000))
                }
                onSave={() => void files.save()}
                onSaveAs={() => void files.saveAs()}
                onClose={() => void files.close()}
                onDialog={setDialog}
                onTheme={() => void toggleTheme()}
                onRefresh={() => {
                  void vmixLink.refresh(true);
                  bridge.call('RefreshVmixActs').catch(() => undefined);
                  window.refreshVmixThumbnails?.();
                }}
                quitButton={quitButton}
                showStatus={
                  plan ? (
                    <ShowStatus playback={playback} cues={plan.cues} notice={<VmixSlow />} />
                  ) : null
                }
              />
              <main className="main-area" ref={mainAreaRef}>
                {plan ? (
                  <TimelineView
                    plan={plan}
                    config={effective}
                    dark={dark}
                    mainInputs={mainInputs}
                    adsInputs={vmix.inputs.ads}
                    mainService={vmix.services.main}
                    mainMock={vmix.mock.main}
                    adsMock={vmix.mock.ads}
                    // Inputs from an earlier read are no link: the footer follows the badge.
                    connected={mainInputs.length > 0 && mainConnected && !tallyLost}
                    pending={pending}
                    selectedCueId={selectedCueId}
                    webControllerRunning={webControllerRunning}
                    onWebControllerSync={() => void show.webctrl.syncNow()}
                    playback={playback}
                    onSelectCue={(id) => {
                      store.select(id);
                      setEditorCueId(id);
                    }}
                    onReorder={(from, to) => void cueOps.reorder(from, to)}
                    onUpdateCue={(cue) => cueOps.updateCue(cue)}
                    onUpdatePlan={cueOps.updatePlan}
                    onSaveListDurations={cueOps.saveListDurations}
                    onAddCue={() => void cueOps.addCue()}
                    onCreatePlan={() => setDialog('planName')}
                    vmixState={vmix.raw.main}
                    onUpdateHeader={(header) =>
                      void store
                        .change({ header })
                        .catch((error: unknown) => console.warn('MarkPlanAsModified', error))
                    }
                    onForceRefresh={() => void vmixLink.refresh(true)}
                  />
                ) : (
                  <WelcomeScreen
                    connected={mainConnected}
                    tallyLost={tallyLost}
                    state={vmix.raw.main}
                    inputCount={vmix.inputs.main.length}
                    onCreate={() => setDialog('planName')}
                    onOpen={() => void files.open()}
                    onAppend={() => void files.append()}
                    onOpenRecent={(path) => void files.openPath(path, true)}
                  />
                )}
                {side}
              </main>
              {dialog === 'settings' ? (
                <SettingsDialog
                  config={config}
                  effectiveConfig={effective}
                  connected={{
                    main: mainConnected,
                    ads: vmix.link.ads.connected && !backendLost,
                  }}
                  vmixState={vmix.raw.main}
                  mock={vmix.mock}
                  onSave={saveConfig}
                  onClose={() => setDialog(null)}
                  onMockModeChanged={() =>
                    void vmixLink.updateMockMode().then(() => vmixLink.reload())
                  }
                />
              ) : null}
              {dialog === 'planData' && plan ? (
                <PlanDataDialog plan={plan} onClose={() => setDialog(null)} />
              ) : null}
              {editorCue ? (
                <CueEditor
                  cue={editorCue}
                  mainInputs={mainInputs}
                  adsInputs={vmix.inputs.ads}
                  config={effective}
                  dark={dark}
                  mock={vmix.mock}
                  builder={commandBuilder}
                  onSave={async (cue) => {
                    // A failed save rejects after its toast and leaves the dialog open.
                    await cueOps.saveCue(cue);
                    setEditorCueId(null);
                  }}
                  onDelete={(cueId) =>
                    void cueOps.deleteCue(cueId).then(
                      () => setEditorCueId(null),
                      () => undefined,
                    )
                  }
                  onClose={() => setEditorCueId(null)}
                />
              ) : null}
              {dialog === 'logs' ? <LogViewer onClose={() => setDialog(null)} /> : null}
              {dialog === 'planName' ? (
                <PlanNameDialog
                  initialName=""
                  showName={plan?.header.sendung}
                  fileName={filePath || undefined}
                  onSave={(name) => {
                    setDialog(null);
                    void files.create(name);
                  }}
                  onClose={() => setDialog(null)}
                />
              ) : null}
            </div>
          </ExecutionProvider>
        </PlanStoreProvider>
      </ServicesProvider>
    </I18nProvider>
  );
}
