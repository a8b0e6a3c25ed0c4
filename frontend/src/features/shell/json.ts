/** Parses the argument field of the call console: a JSON array, one JSON value, or nothing. */
export function parseArgs(text: string): unknown[] {
  const trimmed = text.trim();
  if (trimmed === '') return [];
  const value = parseJson(trimmed, 'Arguments');
  return Array.isArray(value) ? value : [value];
}

/** Parses an optional JSON value: empty text means "no value" (undefined). */
export function parseOptionalValue(text: string): unknown {
  const trimmed = text.trim();
  return trimmed === '' ? undefined : parseJson(trimmed, 'Value');
}

function parseJson(text: string, what: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (error) {
    const why = error instanceof Error ? error.message : String(error);
    throw new Error(`${what} must be JSON: ${why}`, { cause: error });
  }
}

/** One-line JSON for display; undefined (no value) shows as an em dash. */
export function formatValue(value: unknown, hasValue = value !== undefined): string {
  if (!hasValue) return '—';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export const errorMessage = (error: unknown): string =>
  error instanceof Error ? error.message : String(error);
