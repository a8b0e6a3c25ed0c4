import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { useI18n, type I18n } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { WebCtrlStatus } from '../../../model/remote';
import { errorText, useServices } from '../../../ui/services';
import { ValidatedField } from '../../validation/ValidatedField';
import { vmixPortRule } from '../../validation/validation';
import './tabs-extra.css';
import { SettingsSwitch } from '../SettingsSwitch';

export interface WebControllerTabProps {
  draft: Config;
  setDraft: (update: (c: Config) => Config) => void;
}

const DEFAULT_PORT = 8570;
const PIN_LENGTH = 4;

export type { WebCtrlStatus };

/** The status with every field checked: a stopped server answers with less. */
function readStatus(value: Partial<WebCtrlStatus> | null | undefined): WebCtrlStatus {
  const v: Partial<Record<keyof WebCtrlStatus, unknown>> = value ?? {};
  return {
    running: v.running === true,
    port: typeof v.port === 'number' ? v.port : 0,
    urls: Array.isArray(v.urls) ? v.urls.filter((u): u is string => typeof u === 'string') : null,
    version: typeof v.version === 'number' ? v.version : 0,
    pinSet: v.pinSet === true,
  };
}

/** A PIN as tablets type it: digits only, at most four. */
export function cleanPin(text: string): string {
  return text.replace(/\D/g, '').slice(0, PIN_LENGTH);
}

function portOf(text: string): number {
  const trimmed = text.trim();
  return /^\d+$/.test(trimmed) ? Number(trimmed) : 0;
}

export function WebControllerTab({ draft, setDraft }: WebControllerTabProps) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const { bridge, notify } = useServices();
  const pinId = useId();
  const [status, setStatus] = useState<WebCtrlStatus | null>(null);
  const [qr, setQr] = useState<Record<string, string>>({});
  const [switching, setSwitching] = useState(false);
  const [portText, setPortText] = useState(() =>
    String(draft.web_controller_port > 0 ? draft.web_controller_port : DEFAULT_PORT),
  );
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Every status read fetches the QR codes of its addresses again.
  const show = useCallback(
    (next: WebCtrlStatus) => {
      setStatus(next);
      const urls = next.running ? (next.urls ?? []) : [];
      for (const url of urls) {
        bridge.call('GetWebControllerQR', url).then(
          (data) => {
            if (mounted.current && typeof data === 'string') {
              setQr((q) => ({ ...q, [url]: data }));
            }
          },
          () => {
            // No picture for this address; its URL text still shows.
          },
        );
      }
    },
    [bridge],
  );

  const readStatusAgain = useCallback(async () => {
    try {
      const next = readStatus(await bridge.call('GetWebControllerStatus'));
      if (mounted.current) show(next);
    } catch {
      // Without an answer the server counts as stopped.
      if (mounted.current) setStatus(null);
    }
  }, [bridge, show]);

  useEffect(() => {
    bridge.call('GetWebControllerStatus').then(
      (value) => mounted.current && show(readStatus(value)),
      () => mounted.current && setStatus(null),
    );
    return bridge.on('webctrl-status', (value) => {
      if (mounted.current) show(readStatus(value));
    });
  }, [bridge, show]);

  const running = status?.running === true;
  const urls = running ? (status.urls ?? []) : [];

  const toggle = async () => {
    setSwitching(true);
    try {
      if (running) {
        await bridge.call('StopWebController');
        notify(t('webctrl.stopped'), 'info', 3000, 'right');
      } else {
        await bridge.call('StartWebController');
        notify(t('webctrl.started'), 'success', 3000, 'right');
      }
    } catch (e) {
      notify(`${t('webctrl.startFailed')}: ${errorText(e)}`, 'error', 6000, 'right');
    }
    await readStatusAgain();
    if (mounted.current) setSwitching(false);
  };

  return (
    <div className="settings-tab">
      <p className="hint">{t('webctrl.intro')}</p>

      <section className="settings-section">
        <div className="settings-status" data-testid="webctrl-status">
          <span className={`settings-dot ${running ? 'on' : 'off'}`} />
          <span>{running ? t('webctrl.serverRunning') : t('webctrl.serverStopped')}</span>
          {running && status.pinSet ? (
            <span className="settings-status-extra">🔒 {t('webctrl.pinActive')}</span>
          ) : null}
        </div>

        <SettingsSwitch
          checked={running}
          onChange={() => void toggle()}
          testId="webctrl-switch"
          disabled={switching}
        >
          {t('webctrl.serverActive')}
        </SettingsSwitch>
        <p className="hint settings-switch-hint">{t('webctrl.serverHint')}</p>

        <div className="tx-address">
          <ValidatedField
            label={t('webctrl.port')}
            value={portText}
            rule={vmixPortRule}
            placeholder={String(DEFAULT_PORT)}
            hint={t('webctrl.portHint')}
            testId="webctrl-port"
            onChange={(text) => {
              setPortText(text);
              setDraft((c) => ({ ...c, web_controller_port: portOf(text) }));
            }}
          />
          <div className="field">
            <label className="field-label" htmlFor={pinId}>
              {t('webctrl.pin')}
            </label>
            <input
              id={pinId}
              type="text"
              inputMode="numeric"
              autoComplete="off"
              className="settings-short-input"
              maxLength={PIN_LENGTH}
              placeholder={t('webctrl.pinPlaceholder')}
              value={draft.web_controller_pin ?? ''}
              onChange={(e) => {
                const pin = cleanPin(e.target.value);
                setDraft((c) => ({ ...c, web_controller_pin: pin }));
              }}
              data-testid="webctrl-pin"
            />
            <p className="hint">{t('webctrl.pinHint')}</p>
          </div>
        </div>
      </section>

      {urls.length > 0 ? (
        <section className="settings-section" data-testid="webctrl-urls">
          <h4 className="settings-section-title">{t('webctrl.urls')}</h4>
          <div className="tx-urls">
            {urls.map((url) => (
              <figure key={url} className="tx-url">
                {qr[url] ? (
                  <img src={qr[url]} width={110} height={110} alt={t('webctrl.qrAlt', { url })} />
                ) : (
                  <div className="tx-qr-empty" aria-hidden="true" />
                )}
                <figcaption>
                  <code>{url}</code>
                </figcaption>
              </figure>
            ))}
          </div>
          <p className="hint">{t('webctrl.qrHint')}</p>
        </section>
      ) : null}

      <p className="settings-info">{t('webctrl.syncHint')}</p>
    </div>
  );
}
