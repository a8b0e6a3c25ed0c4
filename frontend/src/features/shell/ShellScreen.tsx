import { useCallback, useState, useSyncExternalStore } from 'react';
import type { Bridge, ConnectionState } from '../../bridge';
import { useToast } from '../../components/Toast';
import { CallConsole, EmitForm } from './CallConsole';
import { EventLog } from './EventLog';
import { StayAwakeToggle } from './StayAwakeToggle';
import { useEventLog } from './useEventLog';
import { errorMessage } from './json';

type ShellBridge = Pick<
  Bridge,
  'kind' | 'call' | 'emit' | 'onAny' | 'connection' | 'onConnection' | 'quit'
>;

const CONNECTION_LABEL: Record<ConnectionState, string> = {
  connecting: 'connecting…',
  open: 'live',
  closed: 'offline',
};

function useConnection(bridge: ShellBridge): ConnectionState {
  const subscribe = useCallback((changed: () => void) => bridge.onConnection(changed), [bridge]);
  return useSyncExternalStore(subscribe, () => bridge.connection());
}

function QuitButton({ bridge, onClosed }: { bridge: ShellBridge; onClosed: () => void }) {
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const [refused, setRefused] = useState(false);

  const quit = async () => {
    setBusy(true);
    setRefused(false);
    try {
      if (await bridge.quit()) onClosed();
      else setRefused(true);
    } catch (error) {
      toast.show(`Quit: ${errorMessage(error)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      {refused ? (
        <span className="quit-status" role="status" data-testid="quit-status">
          Quit refused — Cuvelo is still running.
        </span>
      ) : null}
      <button
        type="button"
        className="btn danger"
        disabled={busy}
        onClick={() => void quit()}
        data-testid="quit-button"
      >
        {busy ? 'Quitting…' : 'Quit'}
      </button>
    </>
  );
}

/** The main screen: header with app controls, the operation console and the live event log. */
export function ShellScreen({ bridge, onClosed }: { bridge: ShellBridge; onClosed: () => void }) {
  const connection = useConnection(bridge);
  const { events, clear } = useEventLog(bridge);

  return (
    <div className="shell" data-testid="shell">
      <header className="topbar">
        <span className="brand">CUVELO</span>
        <span
          className="badge"
          data-testid="transport-kind"
          title="How this page talks to the backend"
        >
          {bridge.kind}
        </span>
        <span
          className={`badge conn-${connection}`}
          data-testid="connection-state"
          title="Backend event feed"
        >
          {CONNECTION_LABEL[connection]}
        </span>
        <span className="spacer" />
        <StayAwakeToggle bridge={bridge} />
        {bridge.kind === 'browser' ? <QuitButton bridge={bridge} onClosed={onClosed} /> : null}
      </header>
      <main className="workspace">
        <div className="column">
          <CallConsole bridge={bridge} />
          <EmitForm bridge={bridge} />
        </div>
        <EventLog events={events} onClear={clear} />
      </main>
    </div>
  );
}
