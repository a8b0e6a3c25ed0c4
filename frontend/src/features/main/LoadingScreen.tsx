import { useI18n } from '../../i18n/I18n';
import { formatTime } from '../../i18n/locale';

export function LoadingScreen({
  connected,
  inputCount,
  lastUpdate,
}: {
  connected: boolean;
  inputCount: number;
  lastUpdate: Date | null;
}) {
  const { t, language } = useI18n();
  return (
    <div className="loading-screen" data-testid="loading-screen">
      <div className="spinner" aria-hidden="true" />
      <div className="loading-title">{t('app.loading')}</div>
      {connected ? (
        <div className="loading-status">{t('app.vmixMainConnected', { count: inputCount })}</div>
      ) : null}
      {connected && lastUpdate ? (
        <div className="loading-status">
          {t('app.lastUpdate', { time: formatTime(lastUpdate, language) })}
        </div>
      ) : null}
    </div>
  );
}
