// The page's services for one bridge, built once and outside the views: the tally store, the vMix
// link that feeds it, the answer watch, the one executor, the tablets' press handler and
// auto-playback. The views render what they hold and dispatch to them.
import type { Bridge } from '../bridge';
import type { ExecutionServices } from '../exec/ExecutorContext';
import { createExecutor } from '../exec/createExecutor';
import type { Executor } from '../exec/executor';
import { handleWebctrlFire } from '../exec/webctrlFire';
import { makeI18n } from '../i18n/I18n';
import type { Values } from '../i18n/translate';
import type { Config } from '../model/config';
import type { VmixInput } from '../model/vmix';
import type { PlanStore } from '../plan/planStore';
import type { AutoPlayback } from '../playback/autoPlayback';
import type { PlaybackClock } from '../playback/clock';
import { createShowPlayback } from '../playback/showPlayback';
import { ActionRegistry } from '../remote/actionRegistry';
import type { ToastApi } from '../ui/Toast';
import { AnswerWatch } from '../vmix/answerWatch';
import { TallyStore } from '../vmix/tallyStore';
import { VmixLink } from '../link/vmixLink';
import { createWebCtrlSync, type WebCtrlSync } from './webctrlSync';

/** What the main view works out from the settings, the plan and the link, for the services. */
export interface ShowView {
  /** The UI language's texts. */
  t: (key: string, values?: Values) => string;
  /** The effective configuration (settings with the plan's overrides). */
  effective: Config | null;
  /** The main instance's inputs with the plan's list lengths. */
  mainInputs: readonly VmixInput[];
  /** Cues whose inputs vMix does not have (yet). */
  pending: ReadonlySet<string>;
}

export interface ShowServices extends ExecutionServices {
  executor: Executor;
  answers: AnswerWatch;
  link: VmixLink;
  /** What the tablets' buttons do; the surface sync fills it, a press reads it. */
  actions: ActionRegistry;
  /** Sends the open plan's surface to the tablets (plan changes, the server's start, 📡). */
  webctrl: WebCtrlSync;
  playback: AutoPlayback;
  /** The main view hands on its newest derived state; every service reads it at the moment it runs. */
  setView(view: ShowView): void;
  /** Starts the link, playback's clock and the event handlers; the returned function stops them. */
  start(): () => void;
}

export interface ShowServicesDeps {
  bridge: Pick<Bridge, 'kind' | 'call' | 'on'> &
    Partial<Pick<Bridge, 'backendLost' | 'onBackendLost'>>;
  notify: ToastApi['show'];
  store: PlanStore;
  /** A playback clock of one's own (tests); else the one that keeps time for this host. */
  clock?: PlaybackClock;
}

export function createShowServices({
  bridge,
  notify,
  store,
  clock,
}: ShowServicesDeps): ShowServices {
  let view: ShowView = {
    t: makeI18n('DE').t,
    effective: null,
    mainInputs: [],
    pending: new Set(),
  };
  const tally = new TallyStore();
  const link = new VmixLink({
    bridge,
    tally,
    onReloaded: () => notify(view.t('messages.inputsReloaded'), 'success', 2000),
  });
  const answers = new AnswerWatch();
  const executor = createExecutor({
    bridge,
    notify,
    t: (key, values) => view.t(key, values),
    tally,
    mainService: () => link.getSnapshot().services.main,
    mainMock: () => link.getSnapshot().mock.main,
    config: () => view.effective,
    mainInputs: () => view.mainInputs,
    adsInputs: () => link.getSnapshot().inputs.ads,
    refresh: (force) => link.refresh(force),
    answers,
  });
  const actions = new ActionRegistry();
  const webctrl = createWebCtrlSync({
    bridge,
    actions,
    plan: () => store.getState(),
    subscribe: store.subscribe,
    view: () => ({
      mainInputs: view.mainInputs,
      adsInputs: link.getSnapshot().inputs.ads,
      td: (key, fallback) => {
        const text = view.t(key);
        return text === key || text === '' ? fallback : text;
      },
    }),
    notify: (text, level) => notify(text, level),
  });
  const playback = createShowPlayback(() => {
    const { plan, selectedCueId } = store.getState();
    return {
      bridge,
      notify,
      t: view.t,
      executor,
      plan,
      config: view.effective,
      mainInputs: view.mainInputs,
      pending: view.pending,
      selectedCueId,
      clock,
    };
  });

  const start = () => {
    const stops = [link.start(), playback.start(), webctrl.start()];
    stops.push(
      bridge.on('webctrl-fire', (press) => {
        if (!press) return;
        void handleWebctrlFire(press, {
          actions,
          executor,
          refresh: (force) => link.refresh(force),
          log: (line) => void bridge.call('LogMessage', line).catch(() => undefined),
        });
      }),
    );
    // Without a plan nothing plays, waits for a start or keeps the machine awake.
    let hadPlan = store.getState().plan !== null;
    stops.push(
      store.subscribe(() => {
        const hasPlan = store.getState().plan !== null;
        if (hadPlan && !hasPlan) playback.engine.dispose();
        hadPlan = hasPlan;
      }),
    );
    return () => stops.reverse().forEach((stop) => stop());
  };

  return {
    tally,
    answers,
    executor,
    link,
    actions,
    webctrl,
    playback: playback.engine,
    setView: (next) => {
      view = next;
    },
    start,
  };
}
