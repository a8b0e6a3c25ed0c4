import { useEffect, useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import { errorText, useServices } from '../../ui/services';

/**
 * Sets the backend's Stay Awake flag and shows what the backend reports back,
 * not what was asked for. While it is on, quitting and switching plans are refused.
 */
export function StayAwakeToggle() {
  const { bridge, notify } = useServices();
  const { t } = useI18n();
  const [active, setActive] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    bridge.call('GetStayAwakeActive').then(
      (value) => current && setActive(value === true),
      (error: unknown) => current && notify(errorText(error), 'error'),
    );
    return () => {
      current = false;
    };
  }, [bridge, notify]);

  const toggle = async () => {
    setBusy(true);
    try {
      await bridge.call('SetStayAwakeActive', !active);
      setActive((await bridge.call('GetStayAwakeActive')) === true);
    } catch (error) {
      notify(errorText(error), 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <button
      type="button"
      className={`btn toggle${active ? ' on' : ''}`}
      aria-pressed={active === true}
      disabled={busy || active === null}
      onClick={() => void toggle()}
      data-testid="stay-awake-toggle"
      data-active={active === true}
      title={t('timeline.stayAwakeTooltip')}
    >
      ☕ {t('timeline.stayAwake')}
    </button>
  );
}
