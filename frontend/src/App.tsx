import { useCallback, useEffect, useMemo, useState } from 'react';
import { bridge as pageBridge, type Bridge } from './bridge';
import { HostDialogs } from './ui/HostDialog';
import { ToastProvider, useToast } from './ui/Toast';
import { MainView } from './features/main/MainView';
import { QuitButton } from './features/main/QuitButton';
import { PlanStore } from './plan/planStore';
import { createShowServices } from './services/showServices';
import type { Services } from './ui/services';

// Bridges that have already announced "dom-ready". StrictMode runs mount
// effects twice in development; the backend must hear it only once.
const announced = new WeakSet<Bridge>();

function Shell({ bridge, onClosed }: { bridge: Bridge; onClosed: (text: string) => void }) {
  const toast = useToast();
  const services = useMemo<Services>(() => ({ bridge, notify: toast.show }), [bridge, toast]);
  // The open plan, outside every view: auto-playback, the tablet surface and MIDI plan actions
  // reach it without going through the main view.
  const planStore = useMemo(() => new PlanStore(bridge), [bridge]);
  // The vMix link, the tally, the executor, the tablets' handler and playback: once per bridge.
  const show = useMemo(
    () => createShowServices({ bridge, notify: toast.show, store: planStore }),
    [bridge, toast, planStore],
  );
  useEffect(() => show.start(), [show]);

  useEffect(() => bridge.onError((error) => toast.show(error.message, 'error')), [bridge, toast]);
  // The browser host has no window: the page opens what the backend asks it to.
  useEffect(
    () =>
      bridge.on('host-open-url', (url) => {
        if (typeof url === 'string') window.open(url, '_blank', 'noopener');
      }),
    [bridge],
  );
  const onDialogError = useCallback((error: Error) => toast.show(error.message, 'error'), [toast]);

  return (
    <>
      <MainView
        services={services}
        planStore={planStore}
        show={show}
        quitButton={
          bridge.kind === 'browser' ? <QuitButton bridge={bridge} onClosed={onClosed} /> : null
        }
      />
      {bridge.kind === 'browser' ? <HostDialogs bridge={bridge} onError={onDialogError} /> : null}
    </>
  );
}

export function App({ bridge = pageBridge }: { bridge?: Bridge }) {
  const [closedText, setClosedText] = useState<string | null>(null);

  useEffect(() => {
    if (announced.has(bridge)) return;
    announced.add(bridge);
    bridge.emit('dom-ready');
  }, [bridge]);

  const onClosed = useCallback(
    (text: string) => {
      bridge.close();
      setClosedText(text);
    },
    [bridge],
  );

  const log = useCallback(
    (line: string) => {
      bridge.call('LogMessage', line).catch(() => undefined);
    },
    [bridge],
  );

  if (closedText !== null) {
    return (
      <div className="closed" data-testid="closed-screen">
        {closedText}
      </div>
    );
  }

  return (
    <ToastProvider log={log}>
      <Shell bridge={bridge} onClosed={onClosed} />
    </ToastProvider>
  );
}
