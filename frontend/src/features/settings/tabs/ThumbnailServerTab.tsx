import { useEffect, useId, useState } from 'react';
import { useI18n, type I18n } from '../../../i18n/I18n';
import type { EmbeddedThumbStatus } from '../../../bridge';
import type { Config } from '../../../model/config';
import { openExternal } from '../../../ui/openExternal';
import { errorText, useServices } from '../../../ui/services';
import { ValidatedField } from '../../validation/ValidatedField';
import { vmixPortRule } from '../../validation/validation';
import './tabs-extra.css';
import { SettingsSwitch } from '../SettingsSwitch';

export interface ThumbnailServerTabProps {
  draft: Config;
  setDraft: (update: (c: Config) => Config) => void;
}

/** Where the standalone server for a separate vMix machine is offered. Placeholder until the release page exists. */
export const THUMBNAIL_SERVER_DOWNLOAD_URL = 'https://cuvelo.example/thumbnail-server/download';

const DEFAULT_PORT = 8098;

type EmbeddedStatus = EmbeddedThumbStatus;

/** Strict flags: an answer without them counts as "not running here". */
function readStatus(value: Partial<EmbeddedStatus> | null | undefined): EmbeddedStatus {
  return { active: value?.active === true, ffmpeg: value?.ffmpeg === true };
}

/** The stored port for the typed text; 0 (the backend reads it as 8098) when it is no whole number. */
function portOf(text: string): number {
  const trimmed = text.trim();
  return /^\d+$/.test(trimmed) ? Number(trimmed) : 0;
}

export function ThumbnailServerTab({ draft, setDraft }: ThumbnailServerTabProps) {
  const i18n = useI18n();
  const t: I18n['t'] = (key, values) => i18n.t(key, values);
  const { bridge, notify } = useServices();
  const hostId = useId();
  const [portText, setPortText] = useState(() => String(draft.snapshot_proxy_port || DEFAULT_PORT));
  const [testing, setTesting] = useState(false);
  // null until the backend has answered; a failed answer counts as "not running here".
  const [embedded, setEmbedded] = useState<EmbeddedStatus | null>(null);

  useEffect(() => {
    let live = true;
    bridge.call('EmbeddedThumbStatus').then(
      (value) => live && setEmbedded(readStatus(value)),
      () => live && setEmbedded({ active: false, ffmpeg: false }),
    );
    return () => {
      live = false;
    };
  }, [bridge]);

  const test = async () => {
    setTesting(true);
    notify(t('thumbnailServer.testing'), 'info', 1000, 'right');
    try {
      await bridge.call('TestSnapshotProxy');
      notify(t('thumbnailServer.testOk'), 'success', 3000, 'right');
    } catch (e) {
      notify(t('thumbnailServer.testFailed', { error: errorText(e) }), 'error', 3000, 'right');
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="settings-tab">
      <p className="hint">{t('thumbnailServer.intro')}</p>

      <section className="settings-section">
        <div className="tx-address">
          <div className="field">
            <label className="field-label" htmlFor={hostId}>
              {t('thumbnailServer.host')}
            </label>
            <input
              id={hostId}
              type="text"
              readOnly
              value={draft.vmix_main?.ip ?? ''}
              data-testid="settings-thumb-host"
            />
            <p className="hint">{t('thumbnailServer.hostHint')}</p>
          </div>
          <ValidatedField
            label={t('thumbnailServer.port')}
            value={portText}
            rule={vmixPortRule}
            placeholder={String(DEFAULT_PORT)}
            hint={t('thumbnailServer.portHint')}
            testId="settings-thumb-port"
            onChange={(text) => {
              setPortText(text);
              setDraft((c) => ({ ...c, snapshot_proxy_port: portOf(text) }));
            }}
          />
        </div>

        <SettingsSwitch
          checked={!draft.hide_thumbnail_hint}
          onChange={(on) => {
            const show = on;
            setDraft((c) => ({ ...c, hide_thumbnail_hint: !show }));
          }}
          testId="settings-thumb-hint"
        >
          {t('thumbnailServer.showHint')}
        </SettingsSwitch>
        <p className="hint settings-switch-hint">{t('thumbnailServer.showHintDesc')}</p>

        <div className="settings-row">
          <button
            type="button"
            className="btn"
            onClick={() => void test()}
            disabled={testing}
            data-testid="settings-thumb-test"
          >
            {t('thumbnailServer.test')}
          </button>
        </div>
      </section>

      {embedded?.active ? (
        <section className="settings-info tx-ok" data-testid="settings-thumb-embedded">
          <p className="tx-note">{t('thumbnailServer.embeddedActive')}</p>
          {embedded.ffmpeg ? null : <p className="hint">{t('thumbnailServer.embeddedNoFfmpeg')}</p>}
        </section>
      ) : null}

      {embedded && !embedded.active ? (
        <section className="settings-info" data-testid="settings-thumb-quickstart">
          <h4 className="settings-section-title">{t('thumbnailServer.qsTitle')}</h4>
          <ol>
            <li>{t('thumbnailServer.qs1')}</li>
            <li>{t('thumbnailServer.qs2')}</li>
            <li>{t('thumbnailServer.qs3')}</li>
            <li>{t('thumbnailServer.qs4')}</li>
          </ol>
          <p className="hint">{t('thumbnailServer.qsFfmpeg')}</p>
          <p className="hint">{t('thumbnailServer.qsNetwork')}</p>
          <div className="settings-row tx-spaced">
            <button
              type="button"
              className="btn primary"
              onClick={() =>
                void openExternal(bridge, THUMBNAIL_SERVER_DOWNLOAD_URL).catch((error: unknown) =>
                  notify(errorText(error), 'error', 3000, 'right'),
                )
              }
              data-testid="settings-thumb-download"
            >
              {t('thumbnailServer.download')}
            </button>
          </div>
        </section>
      ) : null}
    </div>
  );
}
