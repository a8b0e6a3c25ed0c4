import { useCallback, useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { InputKind } from '../../catalog/inputKinds';
import type { Config } from '../../model/config';
import type { VmixInput, VmixInstance, VmixState } from '../../model/vmix';
import { LINK_STATUS_VIEW, linkStatus, panelTally } from '../../link/connection';
import { useExecution } from '../../exec/ExecutorContext';
import { openExternal } from '../../ui/openExternal';
import { errorText, useServices } from '../../ui/services';
import { useHasTally, useTally, type TallyStore } from '../../vmix/tallyStore';
import type { VmixApiService } from '../../vmix/VmixApiService';
import { sendAdsFunction } from '../../vmix/send';
import {
  actionCalls,
  allKinds,
  INITIAL_OPEN,
  missingItemLengths,
  searchInputs,
  sectionGroups,
  showThumbnailHint,
  statusLine,
  toggleKind,
  type LineAction,
} from './browserRules';
import { InputLine, type LineProps } from './InputLine';
import { goLive, loadMock, saveMock, type MockFlowDeps } from './mockFlows';
import { useListItems } from './useListItems';
import { usePanelPictures } from './usePanelPictures';
import './inputBrowser.css';

/**
 * The hint's two links, both to the standalone thumbnail server's documentation on the project
 * site: its download (the address the settings' thumbnail tab offers) and the README section
 * "The thumbnail server" (how to run it on the vMix machine, its options and routes).
 */
export const THUMB_SERVER_DOWNLOAD = 'https://cuvelo.example/thumbnail-server/download';
export const THUMB_SERVER_DOCS = 'https://cuvelo.example/docs/README.md#the-thumbnail-server';

const EMBEDDED_POLL_MS = 10_000;
const TOAST_MS = 2000;
/** One empty list, so that an instance that is off does not hand the pictures a new list each render. */
const NONE: VmixInput[] = [];
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface InputBrowserProps {
  config: Config;
  main: VmixInput[];
  ads: VmixInput[];
  connected: { main: boolean; ads: boolean };
  mock: { main: boolean; ads: boolean };
  tallyLost: boolean;
  state: VmixState | null;
  tally: TallyStore;
  /** The plan header's known list lengths, by input key and item index. */
  videoListDurations?: Record<string, Record<string, number>>;
  /** The main instance's page client: measures list items before a mock save. */
  mainService?: Pick<VmixApiService, 'measureVideoListDurations'>;
  /** Stores item lengths the thumbnail server measured into the plan header. */
  onSaveListDurations?: (inputKey: string, durations: Record<number, number>) => void;
}

export function InputBrowser(props: InputBrowserProps) {
  const { config, main, ads, mock } = props;
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const { executor } = useExecution();
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<Record<VmixInstance, Set<InputKind>>>({
    main: new Set(INITIAL_OPEN),
    ads: new Set(INITIAL_OPEN),
  });
  const [selected, setSelected] = useState<string | null>(null);
  const [previewed, setPreviewed] = useState<string | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const [hintDismissed, setHintDismissed] = useState(false);
  const [embeddedActive, setEmbeddedActive] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveProgress, setSaveProgress] = useState('');

  // An instance in mock mode with inputs counts as connected.
  const mainOn = props.connected.main || (mock.main && main.length > 0);
  const adsOn = config.vmix_ads.enabled && (props.connected.ads || (mock.ads && ads.length > 0));
  const showPictures = config.snapshot_proxy_enabled || mock.main || mock.ads;

  const fetchSnapshot = useCallback(
    (key: string) => bridge.call('FetchSnapshotFromProxy', key),
    [bridge],
  );
  const pictures = usePanelPictures({
    main: mainOn ? main : NONE,
    ads: adsOn ? ads : NONE,
    enabled: showPictures,
    cacheMs: config.thumbnail_cache_duration,
    fetchSnapshot,
  });

  useEffect(() => {
    let current = true;
    // The program starts its own thumbnail server a few seconds after start and after a settings
    // save: pictures asked for before it listened failed, and are asked again once it runs.
    let last: boolean | null = null;
    const answer = (on: boolean) => {
      if (!current) return;
      if (on && last === false) window.refreshVmixThumbnails?.();
      last = on;
      setEmbeddedActive(on);
    };
    const ask = () =>
      bridge.call('EmbeddedThumbServerActive').then(
        (active) => answer(active === true),
        () => answer(false),
      );
    void ask();
    const timer = setInterval(() => void ask(), EMBEDDED_POLL_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [bridge]);

  const listItems = useListItems({
    inputs: mainOn ? main : NONE,
    enabled: config.snapshot_proxy_enabled && !mock.main && mainOn,
    showPictures,
    known: props.videoListDurations,
    onSave: props.onSaveListDurations,
    bridge,
  });

  const hintShown = showThumbnailHint({
    mainConnected: props.connected.main,
    mainMock: mock.main,
    hideSetting: config.hide_thumbnail_hint,
    dismissed: hintDismissed,
    cachedCount: pictures.cachedCount,
    embeddedActive,
    proxyHost: config.snapshot_proxy_host ?? '',
    anyFailed: pictures.anyFailed,
  });

  const flowDeps: MockFlowDeps = useMemo(
    () => ({
      bridge,
      notify,
      t,
      confirm: (text) => window.confirm(text),
      announce: (detail) => window.dispatchEvent(new CustomEvent('mock-mode-changed', { detail })),
      refreshThumbnails: () => window.refreshVmixThumbnails?.(),
      log: (line) => void bridge.call('LogMessage', line).catch(() => undefined),
    }),
    [bridge, notify, t],
  );

  const send = useCallback(
    async (instance: VmixInstance, fn: string, params: Record<string, string>) => {
      if (instance === 'main') return executor.rawSend(fn, params);
      await sendAdsFunction(bridge, fn, params);
    },
    [executor, bridge],
  );

  const onAction = useCallback(
    (action: LineAction, input: VmixInput, instance: VmixInstance) => {
      const id = `${instance}_${input.number}`;
      const title = input.title || t('inputBrowser.untitled');
      const target = instance === 'ads' ? 'ADS' : 'MAIN';
      const isList = (input.type ?? '').toLowerCase() === 'videolist';
      if (action === 'preview') setSelected(id);
      const what = {
        preview: { icon: '👁️', to: 'Preview', failed: 'Preview' },
        cut: { icon: '✂️', to: 'Program', failed: 'Cut' },
        restart: { icon: '🔄', to: isList ? 'Item 1' : 'Restart', failed: 'Restart' },
      }[action];
      if (mock[instance]) {
        const to = action === 'restart' ? 'Restart' : what.to;
        notify(`🎭 ${what.icon} ${title} → ${to} (${target} MOCK)`, 'warning', TOAST_MS, 'left');
        if (action === 'preview') setPreviewed(id);
        return;
      }
      void (async () => {
        try {
          for (const call of actionCalls(action, input)) {
            try {
              await send(instance, call.fn, call.params);
            } catch (error) {
              // A two-step restart names the step that failed.
              throw isList && action === 'restart'
                ? new Error(`${call.fn} ${errorText(error)}`)
                : error;
            }
            if (call.waitMs) await wait(call.waitMs);
          }
          if (action === 'preview') setPreviewed(id);
          notify(`${what.icon} ${title} → ${what.to} (${target})`, 'info', TOAST_MS, 'left');
        } catch (error) {
          notify(
            `❌ ${what.failed} fehlgeschlagen: ${errorText(error)}`,
            'error',
            TOAST_MS,
            'left',
          );
        }
      })();
    },
    [mock, notify, send, t],
  );

  if (!mainOn && !adsOn) return <OfflineView config={config} flowDeps={flowDeps} />;

  const status = statusLine({
    mainMock: mock.main,
    embeddedActive,
    cachedCount: pictures.cachedCount,
    cacheMs: config.thumbnail_cache_duration,
  });
  const found =
    searchInputs(mainOn ? main : NONE, search).length +
    searchInputs(adsOn ? ads : NONE, search).length;

  const lineProps = (input: VmixInput, instance: VmixInstance): Omit<LineProps, 'tally'> => {
    const id = `${instance}_${input.number}`;
    return {
      input,
      instance,
      selected: selected === id,
      previewed: previewed === id,
      hovered: hovered === id,
      showPictures,
      pictures,
      itemPictures: instance === 'main' ? listItems.pictures(input.key) : {},
      learnedMs: (index) =>
        instance === 'main' ? listItems.learnedMs(input.key, index) : undefined,
      onHover: setHovered,
      onAction,
    };
  };

  const section = (instance: VmixInstance, inputs: VmixInput[]) =>
    sectionGroups(inputs, search, open[instance]).map((group) => (
      <div className="ib-group" key={group.kind} data-testid={`ib-group-${instance}-${group.kind}`}>
        <button
          type="button"
          className="ib-group-head"
          data-testid="ib-group-head"
          aria-expanded={group.open}
          onClick={() =>
            setOpen((current) => ({
              ...current,
              [instance]: toggleKind(current[instance], group.kind),
            }))
          }
        >
          {group.open ? '▼' : '▶'} {t(`transport.inputs.${group.kind}`)} ({group.inputs.length})
        </button>
        {group.open ? (
          <ol className="ib-lines input-list" data-testid="input-list">
            {group.inputs.map((input) =>
              instance === 'main' ? (
                <MainLine
                  key={input.key || input.number}
                  {...lineProps(input, 'main')}
                  tallyStore={props.tally}
                  connected={props.connected.main}
                  mock={mock.main}
                  tallyLost={props.tallyLost}
                  state={props.state}
                />
              ) : (
                <InputLine key={input.key || input.number} {...lineProps(input, 'ads')} tally="" />
              ),
            )}
          </ol>
        ) : null}
      </div>
    ));

  return (
    <aside className="side-panel input-browser" data-testid="side-panel-vmix">
      <div className="ib-search">
        <input
          type="search"
          data-testid="ib-search"
          placeholder={t('inputBrowser.search')}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {search ? (
          <button type="button" data-testid="ib-search-clear" onClick={() => setSearch('')}>
            ×
          </button>
        ) : null}
      </div>
      {hintShown ? (
        <div className="ib-hint" data-testid="ib-hint">
          <strong>{t('thumbnailServer.hintTitle')}</strong>
          <p>{t('thumbnailServer.hintText1')}</p>
          <p>{t('thumbnailServer.hintText2')}</p>
          <button
            type="button"
            onClick={() => void openExternal(bridge, THUMB_SERVER_DOWNLOAD).catch(() => undefined)}
          >
            {t('thumbnailServer.hintDownload')}
          </button>
          <button
            type="button"
            onClick={() => void openExternal(bridge, THUMB_SERVER_DOCS).catch(() => undefined)}
          >
            {t('thumbnailServer.hintProject')}
          </button>
          <button
            type="button"
            className="ib-hint-close"
            data-testid="ib-hint-close"
            aria-label={t('inputBrowser.dismiss')}
            onClick={() => setHintDismissed(true)}
          >
            ×
          </button>
        </div>
      ) : null}
      {mainOn ? (
        <section className="ib-section" data-testid="ib-section-main">
          <h2 className="side-title">
            {t('inputBrowser.mainTitle', { count: main.length })}
            {!mock.main ? (
              <LinkPill connected={props.connected.main} tallyLost={props.tallyLost} />
            ) : null}
            {mock.main ? (
              <>
                <span className="ib-badge" data-testid="ib-mock-badge">
                  🎭 MOCK
                </span>
                <button
                  type="button"
                  data-testid="ib-live"
                  title={t('inputBrowser.liveTooltip')}
                  onClick={() => void goLive(flowDeps)}
                >
                  🔴 Live
                </button>
              </>
            ) : null}
          </h2>
          <div className="ib-tools">
            <button
              type="button"
              data-testid="ib-expand"
              onClick={() => setOpen((c) => ({ ...c, main: allKinds(true) }))}
            >
              {t('inputBrowser.expandAll')}
            </button>
            <button
              type="button"
              data-testid="ib-collapse"
              onClick={() => setOpen((c) => ({ ...c, main: allKinds(false) }))}
            >
              {t('inputBrowser.collapseAll')}
            </button>
            {!mock.main ? (
              <button
                type="button"
                data-testid="ib-mock-save"
                disabled={saving}
                onClick={() => {
                  setSaving(true);
                  const service = props.mainService;
                  void saveMock(flowDeps, {
                    withImages: config.snapshot_proxy_enabled,
                    hintShown,
                    durations: props.videoListDurations ?? {},
                    scan: service
                      ? {
                          service,
                          lists: missingItemLengths(main, props.videoListDurations),
                          progress: setSaveProgress,
                          save: (key, lengths) => props.onSaveListDurations?.(key, lengths),
                        }
                      : undefined,
                  }).finally(() => {
                    setSaving(false);
                    setSaveProgress('');
                  });
                }}
              >
                {saving && saveProgress
                  ? `⏳ ${saveProgress}`
                  : saving
                    ? `⏳ ${t(config.snapshot_proxy_enabled ? 'mock.savingWithImages' : 'inputBrowser.savingPlain')}`
                    : config.snapshot_proxy_enabled
                      ? t('inputBrowser.mockSaveImages')
                      : t('inputBrowser.mockSave')}
              </button>
            ) : null}
            <button
              type="button"
              data-testid="ib-mock-load"
              onClick={() => void loadMock(flowDeps)}
            >
              {t('inputBrowser.mockLoad')}
            </button>
          </div>
          {section('main', main)}
        </section>
      ) : null}
      {adsOn ? (
        <section className="ib-section" data-testid="ib-section-ads">
          <h2 className="side-title">
            {t('inputBrowser.adsTitle', { count: ads.length })}
            {mock.ads ? <span className="ib-badge">🎭 MOCK</span> : null}
          </h2>
          {section('ads', ads)}
        </section>
      ) : null}
      <p className="hint" data-testid="ib-found">
        {found > 0 ? t('inputBrowser.found', { count: found }) : t('inputBrowser.noneFound')}
      </p>
      {showPictures ? (
        <p className="hint ib-status" data-testid="ib-status">
          {t(`inputBrowser.status.${status.source}`)}{' '}
          {status.minutes === null
            ? t('inputBrowser.cacheManual', { count: status.count })
            : t('inputBrowser.cache', { count: status.count, minutes: status.minutes })}
        </p>
      ) : null}
    </aside>
  );
}

/** The main instance's link as the header's badge says it: a feed that lost vMix is no live tally. */
function LinkPill({ connected, tallyLost }: { connected: boolean; tallyLost: boolean }) {
  const { t } = useI18n();
  const status = LINK_STATUS_VIEW[linkStatus(connected, false, tallyLost)];
  return (
    <span className={`status-pill ${status.className}`} data-testid="side-panel-status">
      {t(status.text)}
    </span>
  );
}

/** A main input: its tally frame from the tally store by its own number. */
function MainLine({
  tallyStore,
  connected,
  mock,
  tallyLost,
  state,
  ...line
}: Omit<LineProps, 'tally'> & {
  tallyStore: TallyStore;
  connected: boolean;
  mock: boolean;
  tallyLost: boolean;
  state: VmixState | null;
}) {
  const feed = useTally(tallyStore, line.input.number);
  const heard = useHasTally(tallyStore);
  const tally = panelTally(
    line.input.number,
    { heard, state: feed },
    state,
    connected,
    mock,
    tallyLost,
  );
  return <InputLine {...line} tally={tally} />;
}

/** Neither instance reachable: where they are looked for, and a quick way to another address. */
function OfflineView({ config, flowDeps }: { config: Config; flowDeps: MockFlowDeps }) {
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const [address, setAddress] = useState(config.vmix_main.ip);

  const connect = async (ip: string) => {
    try {
      const current = await bridge.call('LoadConfig');
      const port = current.vmix_main.port || 8088;
      await bridge.call('SaveConfig', {
        ...current,
        vmix_main: {
          ...current.vmix_main,
          ip: ip.trim(),
          port,
          enabled: true,
          use_mock_file: false,
        },
      });
      flowDeps.announce({ vmixType: 'main', live: true });
    } catch (error) {
      notify(errorText(error), 'error', 5000);
    }
  };
  const thisMachine = async () => {
    try {
      const ip = await bridge.call('GetLocalIPv4');
      setAddress(ip);
      await connect(ip);
    } catch (error) {
      notify(errorText(error), 'error', 5000);
    }
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter') void connect(address);
  };

  return (
    <aside className="side-panel input-browser" data-testid="side-panel-vmix">
      <h2 className="side-title" data-testid="ib-offline">
        {t('inputBrowser.offline')}
      </h2>
      <p className="hint">{t('inputBrowser.checkSettings')}</p>
      <p className="hint">
        {t('inputBrowser.mainAddress', {
          address: `${config.vmix_main.ip}:${config.vmix_main.port}`,
        })}
      </p>
      {config.vmix_ads.enabled ? (
        <p className="hint">
          {t('inputBrowser.adsAddress', {
            address: `${config.vmix_ads.ip}:${config.vmix_ads.port}`,
          })}
        </p>
      ) : null}
      <p>{t('inputBrowser.quickConnect')}</p>
      <div className="ib-connect">
        <input
          data-testid="ib-connect-address"
          value={address}
          onChange={(event) => setAddress(event.target.value)}
          onKeyDown={onKey}
        />
        <button type="button" data-testid="ib-connect" onClick={() => void connect(address)}>
          {t('inputBrowser.connect')}
        </button>
      </div>
      <button type="button" data-testid="ib-this-machine" onClick={() => void thisMachine()}>
        {t('inputBrowser.thisMachine')}
      </button>
      <button type="button" data-testid="ib-mock-load" onClick={() => void loadMock(flowDeps)}>
        {t('inputBrowser.mockLoad')}
      </button>
      <p className="hint">{t('inputBrowser.mockLoadHint')}</p>
    </aside>
  );
}
