import { useState, type FormEvent } from 'react';
import type { Bridge } from '../../bridge';
import { useToast } from '../../components/Toast';
import { errorMessage, parseArgs, parseOptionalValue } from './json';

type Outcome =
  | { kind: 'result'; operation: string; text: string; ms: number }
  | { kind: 'error'; operation: string; text: string };

/** Runs any backend operation by name with JSON arguments. */
export function CallConsole({ bridge }: { bridge: Pick<Bridge, 'call'> }) {
  const toast = useToast();
  const [name, setName] = useState('GetStayAwakeActive');
  const [args, setArgs] = useState('[]');
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const operation = name.trim();
    if (!operation) return;
    let parsed: unknown[];
    try {
      parsed = parseArgs(args);
    } catch (error) {
      setOutcome({ kind: 'error', operation, text: errorMessage(error) });
      return;
    }
    setBusy(true);
    const started = performance.now();
    try {
      const result = await bridge.call(operation, ...parsed);
      const text = result === undefined ? '(no result)' : JSON.stringify(result, null, 2);
      setOutcome({ kind: 'result', operation, text, ms: Math.round(performance.now() - started) });
    } catch (error) {
      const text = errorMessage(error);
      setOutcome({ kind: 'error', operation, text });
      toast.show(`${operation}: ${text}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="panel" aria-labelledby="call-title">
      <header className="panel-header">
        <h2 id="call-title">Call operation</h2>
      </header>
      <form className="form" onSubmit={(e) => void submit(e)}>
        <label className="field">
          <span>Operation</span>
          <input
            value={name}
            onChange={(e) => setName(e.target.value)}
            spellCheck={false}
            autoComplete="off"
            data-testid="call-name"
          />
        </label>
        <label className="field">
          <span>Arguments (JSON array)</span>
          <textarea
            value={args}
            onChange={(e) => setArgs(e.target.value)}
            rows={2}
            spellCheck={false}
            data-testid="call-args"
          />
        </label>
        <div className="form-actions">
          <button type="submit" className="btn primary" disabled={busy} data-testid="call-submit">
            {busy ? 'Calling…' : 'Call'}
          </button>
        </div>
      </form>
      {outcome?.kind === 'result' ? (
        <div className="outcome ok">
          <div className="outcome-head">
            {outcome.operation} · {outcome.ms} ms
          </div>
          <pre data-testid="call-result">{outcome.text}</pre>
        </div>
      ) : null}
      {outcome?.kind === 'error' ? (
        <div className="outcome error">
          <div className="outcome-head">{outcome.operation} failed</div>
          <pre data-testid="call-error">{outcome.text}</pre>
        </div>
      ) : null}
    </section>
  );
}

/** Emits an event from the page: to its own listeners and to the backend. */
export function EmitForm({ bridge }: { bridge: Pick<Bridge, 'emit'> }) {
  const [name, setName] = useState('');
  const [value, setValue] = useState('');
  const [error, setError] = useState<string | null>(null);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const event = name.trim();
    if (!event) return;
    let parsed: unknown;
    try {
      parsed = parseOptionalValue(value);
    } catch (err) {
      setError(errorMessage(err));
      return;
    }
    setError(null);
    bridge.emit(event, parsed);
  };

  return (
    <section className="panel" aria-labelledby="emit-title">
      <header className="panel-header">
        <h2 id="emit-title">Emit event</h2>
      </header>
      <form className="form" onSubmit={submit}>
        <div className="row">
          <label className="field">
            <span>Event</span>
            <input
              value={name}
              onChange={(e) => setName(e.target.value)}
              spellCheck={false}
              autoComplete="off"
              data-testid="emit-name"
            />
          </label>
          <label className="field grow">
            <span>Value (JSON, empty for none)</span>
            <input
              value={value}
              onChange={(e) => setValue(e.target.value)}
              spellCheck={false}
              autoComplete="off"
              data-testid="emit-value"
            />
          </label>
          <button type="submit" className="btn" data-testid="emit-submit">
            Emit
          </button>
        </div>
        {error ? (
          <p className="inline-error" data-testid="emit-error">
            {error}
          </p>
        ) : null}
      </form>
    </section>
  );
}
