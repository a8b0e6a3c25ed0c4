import type { LoggedEvent } from './useEventLog';
import { formatValue } from './json';

const time = (d: Date) =>
  `${d.toLocaleTimeString([], { hour12: false })}.${String(d.getMilliseconds()).padStart(3, '0')}`;

export function EventLog({ events, onClear }: { events: LoggedEvent[]; onClear: () => void }) {
  return (
    <section className="panel events" aria-labelledby="events-title">
      <header className="panel-header">
        <h2 id="events-title">Events</h2>
        <span className="count" data-testid="event-count">
          {events.length}
        </span>
        <button type="button" className="btn small" onClick={onClear} data-testid="event-clear">
          Clear
        </button>
      </header>
      {events.length === 0 ? (
        <p className="empty">No events yet.</p>
      ) : (
        <ol className="event-list" data-testid="event-list">
          {events.map((e) => {
            const value = formatValue(e.value, e.hasValue);
            return (
              <li
                key={e.seq}
                className={`event origin-${e.origin}`}
                data-testid="event-item"
                data-event-name={e.name}
                data-origin={e.origin}
              >
                <time className="event-time">{time(e.at)}</time>
                <span
                  className="event-origin"
                  title={e.origin === 'page' ? 'from this page' : 'from the backend'}
                >
                  {e.origin === 'page' ? '↑' : '↓'}
                </span>
                <span className="event-name" data-testid="event-name">
                  {e.name}
                </span>
                <code className="event-value" data-testid="event-value" title={value}>
                  {value}
                </code>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
