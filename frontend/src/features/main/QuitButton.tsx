import { useState } from 'react';
import type { Bridge } from '../../bridge';
import { useToast } from '../../ui/Toast';
import { useI18n } from '../../i18n/I18n';

/** The browser host's stand-in for the window's close button: asks the app to quit. */
export function QuitButton({
  bridge,
  onClosed,
}: {
  bridge: Pick<Bridge, 'quit'>;
  /** Gets the text of the closed screen, in the language of the page. */
  onClosed: (closedText: string) => void;
}) {
  const toast = useToast();
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [refused, setRefused] = useState(false);

  const quit = async () => {
    setBusy(true);
    setRefused(false);
    try {
      if (await bridge.quit()) onClosed(t('app.closedScreen'));
      // The backend's quit writes a refusal by Stay Awake to the session log, as for the window.
      else setRefused(true);
    } catch (error) {
      toast.show(`Quit: ${error instanceof Error ? error.message : String(error)}`, 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      {refused ? (
        <span className="quit-status" role="status" data-testid="quit-status">
          {t('app.quitRefused')}
        </span>
      ) : null}
      <button
        type="button"
        className="btn danger"
        disabled={busy}
        onClick={() => void quit()}
        data-testid="quit-button"
      >
        {busy ? t('app.quitting') : t('app.quit')}
      </button>
    </>
  );
}
