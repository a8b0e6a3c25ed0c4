import { useEffect, useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import { openExternal } from '../../ui/openExternal';
import { useServices } from '../../ui/services';
import { currentPlatform, type UpdateInfo } from '../update/updateInfo';
import { useUpdateInstall } from '../update/useUpdateInstall';
import { isNewerVersion } from '../update/version';

const FEED_SEEN_KEY = 'cuvelo-feed-message-seen';

/**
 * The bar across the top when a newer version exists, or the feed's one-time
 * message. A failed check shows nothing.
 */
export function UpdateBanner() {
  const { bridge } = useServices();
  const { t } = useI18n();
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [feedMessage, setFeedMessage] = useState<{ text: string; url: string } | null>(null);
  const [hidden, setHidden] = useState(false);
  const update = useUpdateInstall();

  useEffect(() => {
    let current = true;
    Promise.all([bridge.call('CheckForUpdates'), bridge.call('GetCurrentVersion')]).then(
      ([check, version]) => {
        if (!current) return;
        const manifest: UpdateInfo = check ?? {};
        if (
          manifest.version &&
          typeof version === 'string' &&
          isNewerVersion(manifest.version, version)
        ) {
          setInfo(manifest);
          return;
        }
        const text = manifest.message?.trim() ?? '';
        if (!text) return;
        try {
          if (localStorage.getItem(FEED_SEEN_KEY) === text) return;
          localStorage.setItem(FEED_SEEN_KEY, text);
        } catch {
          // Without storage the message shows at every start.
        }
        setFeedMessage({ text, url: manifest.message_url ?? '' });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bridge]);

  if (hidden) return null;

  if (feedMessage) {
    return (
      <div className="update-banner feed" role="status" data-testid="feed-banner">
        <span>{feedMessage.text}</span>
        {feedMessage.url ? (
          <button
            type="button"
            className="btn small"
            onClick={() => void openExternal(bridge, feedMessage.url)}
          >
            {t('app.updateOpenLink')}
          </button>
        ) : null}
        <button type="button" className="icon-btn" aria-label="✕" onClick={() => setHidden(true)}>
          ✕
        </button>
      </div>
    );
  }
  if (!info?.version) return null;

  const { progress, failed, running, phaseText } = update;
  const downloadOnly = failed || currentPlatform() === 'linux';
  const act = () => (downloadOnly ? update.download(info) : update.install(info));

  return (
    <div className="update-banner" role="status" data-testid="update-banner">
      <span>
        {t('app.updateAvailable', { version: info.version })}
        {info.notes ? ` — ${info.notes}` : ''}
      </span>
      {failed ? (
        <span className="update-error">{progress?.message || t('app.updateFailed')}</span>
      ) : null}
      <button type="button" className="btn small primary" disabled={running} onClick={act}>
        {running
          ? `⏳ ${phaseText}`
          : downloadOnly
            ? t('app.updateDownload')
            : t('app.updateInstall')}
      </button>
      <button type="button" className="icon-btn" aria-label="✕" onClick={() => setHidden(true)}>
        ✕
      </button>
    </div>
  );
}
