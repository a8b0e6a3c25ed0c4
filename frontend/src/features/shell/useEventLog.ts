import { useCallback, useEffect, useRef, useState } from 'react';
import type { Bridge, EventOrigin } from '../../bridge';

export const EVENT_LOG_LIMIT = 50;

export interface LoggedEvent {
  seq: number;
  at: Date;
  name: string;
  hasValue: boolean;
  value?: unknown;
  origin: EventOrigin;
}

/** Every bridge event as it arrives, newest first, the last EVENT_LOG_LIMIT kept. */
export function useEventLog(bridge: Pick<Bridge, 'onAny'>) {
  const [events, setEvents] = useState<LoggedEvent[]>([]);
  const seq = useRef(0);

  useEffect(
    () =>
      bridge.onAny((event) => {
        const entry: LoggedEvent = { ...event, seq: ++seq.current, at: new Date() };
        setEvents((list) => [entry, ...list].slice(0, EVENT_LOG_LIMIT));
      }),
    [bridge],
  );

  const clear = useCallback(() => setEvents([]), []);
  return { events, clear };
}
