import { useCallback, useEffect, useState } from 'react';
import { useI18n } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { VmixState } from '../../../model/vmix';
import { errorText, useServices } from '../../../ui/services';
import { ValidatedField } from '../../validation/ValidatedField';
import { vmixAddressRule, vmixPortRule } from '../../validation/validation';

interface VmixMode {
  mode: 'mock' | 'live';
  mock_file: string;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;
const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Some backends report a finished save as an error whose text says it worked. */
const soundsSuccessful = (message: string) =>
  message.includes('erfolgreich') || message.includes('successfully');

type SetDraft = (update: (c: Config) => Config) => void;

/** Takes the file's record after a mode switch, keeping the playback values the dialog edits. */
function reloaded(loaded: Config, current: Config): Config {
  return {
    ...loaded,
    auto_restart_before_playback: current.auto_restart_before_playback,
    default_drag_transition: current.default_drag_transition,
    default_image_duration: current.default_image_duration,
  };
}

function MockModeBox({
  initialMock,
  connected,
  setDraft,
  onMockModeChanged,
}: {
  initialMock: boolean;
  /** Whether vMix answers now: there is no state to save as a mock file while it does not. */
  connected: boolean;
  setDraft: SetDraft;
  onMockModeChanged: () => void;
}) {
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const [mode, setMode] = useState<VmixMode>({
    mode: initialMock ? 'mock' : 'live',
    mock_file: '',
  });
  const [busy, setBusy] = useState(false);
  const say = (text: string, level: string, ms = 3000) => notify(text, level, ms, 'right');

  const readMode = useCallback(
    () =>
      bridge.call('GetVmixMode', 'main').then(
        (result) => {
          setMode({
            mode: result?.mode === 'mock' ? 'mock' : 'live',
            mock_file: typeof result?.mock_file === 'string' ? result.mock_file : '',
          });
        },
        () => {
          // Keep the mode the main view reported.
        },
      ),
    [bridge],
  );

  useEffect(() => {
    void readMode();
  }, [readMode]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
      await readMode();
    }
  };

  const saveAsMock = () =>
    run(async () => {
      say(t('mock.savingWithImages'), 'info', 2000);
      try {
        await bridge.call('SaveVmixStateAsMockEnhanced', 'main', true, {});
        await delay(200);
        say(t('mock.savedWithImages'), 'success');
        onMockModeChanged();
      } catch (e) {
        const message = errorText(e);
        if (soundsSuccessful(message)) {
          say(t('mock.savedState'), 'success');
          onMockModeChanged();
        } else {
          say(t('mock.saveError', { error: message }), 'error', 5000);
        }
      }
    });

  const loadMock = () =>
    run(async () => {
      try {
        const path = await bridge.call('SelectMockFile');
        if (!path) return;
        await bridge.call('SetMockMode', 'main', true, path);
        const loaded = await bridge.call('LoadConfig');
        setDraft((c) => reloaded(loaded, c));
        say(t('mock.loadedFile', { fileName: fileName(path) }), 'success');
        onMockModeChanged();
      } catch (e) {
        say(t('mock.loadError', { error: errorText(e) }), 'error', 5000);
      }
    });

  const goLive = () =>
    run(async () => {
      try {
        await bridge.call('SetMockMode', 'main', false, '');
        const loaded = await bridge.call('LoadConfig');
        setDraft((c) => {
          const next = reloaded(loaded, c);
          return {
            ...next,
            vmix_main: { ...next.vmix_main, use_mock_file: false, mock_file_path: '' },
          };
        });
        say(t('mock.activateLiveToast'), 'info');
        onMockModeChanged();
      } catch (e) {
        say(errorText(e), 'error', 5000);
      }
    });

  const isMock = mode.mode === 'mock';
  return (
    <section className="settings-section settings-mock" data-testid="settings-mock-box">
      <h3 className="settings-section-title">{t('mock.title')}</h3>
      <div className="settings-row">
        <span
          className={`settings-badge ${isMock ? 'mock' : 'live'}`}
          data-testid="settings-mock-badge"
        >
          {isMock ? t('mock.mockBadge') : t('mock.liveBadge')}
        </span>
        {isMock && mode.mock_file ? (
          <span className="settings-mock-file" title={mode.mock_file}>
            📄 {fileName(mode.mock_file)}
          </span>
        ) : null}
      </div>
      <div className="settings-row">
        {isMock ? (
          <>
            <button
              type="button"
              className="btn small"
              disabled={busy}
              onClick={() => void goLive()}
            >
              {t('mock.activateLive')}
            </button>
            <button
              type="button"
              className="btn small"
              disabled={busy}
              onClick={() => void loadMock()}
            >
              {t('mock.selectOther')}
            </button>
          </>
        ) : (
          <>
            <button
              type="button"
              className="btn small"
              title={t('mock.saveCurrentTooltip')}
              disabled={busy || !connected}
              onClick={() => void saveAsMock()}
              data-testid="settings-mock-save"
            >
              {t('mock.saveCurrent')}
            </button>
            <button
              type="button"
              className="btn small"
              disabled={busy}
              onClick={() => void loadMock()}
              data-testid="settings-mock-load"
            >
              {t('mock.loadFile')}
            </button>
          </>
        )}
      </div>
      <div className="settings-info">
        <strong>{t('mock.infoTitle')}</strong>
        <ul>
          <li>{t('mock.infoFeatures.feature1')}</li>
          <li>{t('mock.infoFeatures.feature2')}</li>
          <li>{t('mock.infoFeatures.feature3')}</li>
          <li>{t('mock.infoFeatures.feature4')}</li>
        </ul>
        <strong>{t('mock.howItWorks')}</strong>
        <ol>
          <li>{t('mock.howToSteps.step1')}</li>
          <li>{t('mock.howToSteps.step2')}</li>
          <li>{t('mock.howToSteps.step3')}</li>
          <li>{t('mock.howToSteps.step4')}</li>
        </ol>
      </div>
    </section>
  );
}

export interface VmixMainTabProps {
  draft: Config;
  setDraft: SetDraft;
  connected: boolean;
  vmixState: VmixState | null;
  mock: boolean;
  /** Saves the working copy as it stands (no header step, no closing). */
  onSave: (config: Config) => Promise<void>;
  onMockModeChanged: () => void;
}

export function VmixMainTab({
  draft,
  setDraft,
  connected,
  vmixState,
  mock,
  onSave,
  onMockModeChanged,
}: VmixMainTabProps) {
  const { t } = useI18n();
  const { bridge, notify } = useServices();
  const [portText, setPortText] = useState(() =>
    draft.vmix_main.port ? String(draft.vmix_main.port) : '',
  );
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<{ ok: boolean; detail: string } | null>(null);

  const setMain = (patch: Partial<Config['vmix_main']>) =>
    setDraft((c) => ({ ...c, vmix_main: { ...c.vmix_main, ...patch } }));

  const testConnection = async () => {
    setTesting(true);
    setTestResult(null);
    try {
      await onSave(draft);
      const ok = await bridge.call('TestVmixConnection', 'main');
      if (ok === true) {
        setTestResult({ ok: true, detail: '' });
        notify(t('settings.connectionSuccess'), 'success', 3000, 'right');
        (window as { reloadVmixData?: () => unknown }).reloadVmixData?.();
      } else {
        setTestResult({ ok: false, detail: '' });
        notify(t('settings.connectionFailed'), 'error', 3000, 'right');
      }
    } catch (e) {
      // The backend answers an unreachable instance with false and the transport's reason,
      // which arrives here as a failed call: the operator reads the verdict, the reason is
      // small print below it.
      setTestResult({ ok: false, detail: errorText(e) });
      notify(t('settings.connectionFailed'), 'error', 3000, 'right');
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="settings-tab">
      <section className="settings-section">
        <div className="settings-status" data-testid="settings-vmix-status">
          <span className={`settings-dot ${connected ? 'on' : 'off'}`} aria-hidden="true" />
          <span>vMix Main: {connected ? t('settings.connected') : t('settings.disconnected')}</span>
          {vmixState?.version ? (
            <span className="settings-status-extra">
              {t('settings.vmixVersion', { version: vmixState.version })}
            </span>
          ) : null}
          {vmixState ? (
            <span className="settings-status-extra">
              {t('settings.vmixInputs', { count: vmixState.inputs.length })}
            </span>
          ) : null}
        </div>
        <div className="settings-address">
          <ValidatedField
            label={t('settings.ipAddress')}
            value={draft.vmix_main.ip}
            onChange={(ip) => setMain({ ip })}
            rule={vmixAddressRule}
            placeholder="192.168.1.100"
            testId="settings-vmix-ip"
          />
          <ValidatedField
            label={t('settings.port')}
            value={portText}
            onChange={(text) => {
              setPortText(text);
              const port = Number.parseInt(text, 10);
              setMain({ port: Number.isNaN(port) ? 0 : port });
            }}
            rule={vmixPortRule}
            type="number"
            placeholder="8088"
            testId="settings-vmix-port"
            className="settings-port"
          />
        </div>
        <div className="settings-row">
          <button
            type="button"
            className="btn"
            disabled={testing}
            onClick={() => void testConnection()}
            data-testid="settings-test-connection"
          >
            {testing ? '⏳' : t('settings.testConnection')}
          </button>
        </div>
        {testResult ? (
          <div
            className={`settings-test-result ${testResult.ok ? 'ok' : 'failed'}`}
            role="status"
            data-testid="settings-test-result"
          >
            <strong>
              {testResult.ok ? t('settings.connectionSuccess') : t('settings.connectionFailed')}
            </strong>
            {testResult.detail ? (
              <small className="settings-test-detail">{testResult.detail}</small>
            ) : null}
          </div>
        ) : null}
      </section>
      <MockModeBox
        initialMock={mock}
        connected={connected}
        setDraft={setDraft}
        onMockModeChanged={onMockModeChanged}
      />
    </div>
  );
}
