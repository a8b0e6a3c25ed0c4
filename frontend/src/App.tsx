import { useCallback, useEffect, useState } from 'react';
import { bridge as pageBridge, type Bridge } from './bridge';
import { HostDialogs } from './components/HostDialog';
import { ToastProvider, useToast } from './components/Toast';
import { ShellScreen } from './features/shell/ShellScreen';

// Bridges that have already announced "dom-ready". StrictMode runs mount
// effects twice in development; the backend must hear it only once.
const announced = new WeakSet<Bridge>();

function BridgeErrorToasts({ bridge }: { bridge: Bridge }) {
  const toast = useToast();
  useEffect(() => bridge.onError((error) => toast.show(error.message)), [bridge, toast]);
  return null;
}

function BrowserDialogs({ bridge }: { bridge: Bridge }) {
  const toast = useToast();
  const onError = useCallback((error: Error) => toast.show(error.message), [toast]);
  return <HostDialogs bridge={bridge} onError={onError} />;
}

export function App({ bridge = pageBridge }: { bridge?: Bridge }) {
  const [closed, setClosed] = useState(false);

  useEffect(() => {
    if (announced.has(bridge)) return;
    announced.add(bridge);
    bridge.emit('dom-ready');
  }, [bridge]);

  const onClosed = useCallback(() => {
    bridge.close();
    setClosed(true);
  }, [bridge]);

  if (closed) {
    return (
      <div className="closed" data-testid="closed-screen">
        Cuvelo has been closed.
      </div>
    );
  }

  return (
    <ToastProvider>
      <BridgeErrorToasts bridge={bridge} />
      <ShellScreen bridge={bridge} onClosed={onClosed} />
      {bridge.kind === 'browser' ? <BrowserDialogs bridge={bridge} /> : null}
    </ToastProvider>
  );
}
