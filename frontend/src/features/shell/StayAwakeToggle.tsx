import { useEffect, useState } from 'react';
import type { Bridge } from '../../bridge';
import { useToast } from '../../components/Toast';
import { errorMessage } from './json';

async function readFlag(bridge: Pick<Bridge, 'call'>): Promise<boolean> {
  const value = await bridge.call('GetStayAwakeActive');
  if (typeof value !== 'boolean') {
    throw new Error(`GetStayAwakeActive returned ${JSON.stringify(value)}, expected a boolean`);
  }
  return value;
}

/**
 * Sets the backend's Stay Awake flag and shows what the backend reports back,
 * not what was asked for.
 */
export function StayAwakeToggle({ bridge }: { bridge: Pick<Bridge, 'call'> }) {
  const toast = useToast();
  const [active, setActive] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    readFlag(bridge).then(
      (value) => current && setActive(value),
      (error: unknown) => current && toast.show(errorMessage(error)),
    );
    return () => {
      current = false;
    };
  }, [bridge, toast]);

  const toggle = async () => {
    setBusy(true);
    try {
      await bridge.call('SetStayAwakeActive', !active);
      setActive(await readFlag(bridge));
    } catch (error) {
      toast.show(errorMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const label = active === null ? 'unknown' : active ? 'on' : 'off';
  return (
    <button
      type="button"
      className={`btn toggle${active ? ' on' : ''}`}
      aria-pressed={active === true}
      disabled={busy}
      onClick={() => void toggle()}
      data-testid="stay-awake-toggle"
      title="Keep the computer awake during the show"
    >
      <span aria-hidden="true">☕</span> Stay Awake{' '}
      <span className="toggle-state" data-testid="stay-awake-state">
        {label}
      </span>
    </button>
  );
}
