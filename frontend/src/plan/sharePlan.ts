// Every cue operation answers with the whole plan, freshly parsed: 2,000 cues of new objects
// for one changed cue. Adopting that answer as it is would make every memoised row draw again.
// `sharePlan` keeps the old object wherever the new one has the same content, so that only
// what changed gets a new identity. One pass over both plans, linear in their size.
import type { Plan } from '../model/plan';

type Json = unknown;

const isObject = (v: Json): v is Record<string, Json> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

const idOf = (v: Json): string | undefined =>
  isObject(v) && typeof v.id === 'string' ? v.id : undefined;

/**
 * `next` with every part equal in content to the matching part of `old` replaced by that part
 * of `old`: the result equals `next` in content, and is `old` itself when nothing changed.
 * Array items are matched by their `id` where they have one (cues, commands: an insert or a
 * move keeps the others), else by position.
 */
export function share<T>(old: T, next: T): T {
  return shareValue(old, next) as T;
}

function shareValue(old: Json, next: Json): Json {
  if (old === next) return old;
  if (Array.isArray(next)) return Array.isArray(old) ? shareArray(old, next) : next;
  if (isObject(next)) return isObject(old) ? shareObject(old, next) : next;
  return next;
}

// Both walk without allocating while everything so far is equal (the common case: most of a
// plan comes back as it went), and copy only from the first difference on.
function shareArray(old: readonly Json[], next: readonly Json[]): Json {
  let byId: Map<string, Json> | undefined;
  let out: Json[] | undefined = old.length === next.length ? undefined : [];
  for (let i = 0; i < next.length; i++) {
    const item = next[i];
    let counterpart = old[i];
    const id = idOf(item);
    // Items in place are the rule; a map by id only once one is not where it was.
    if (id !== undefined && idOf(counterpart) !== id) {
      byId ??= indexById(old);
      counterpart = byId.get(id) ?? counterpart;
    }
    const shared = shareValue(counterpart, item);
    if (out === undefined && shared !== old[i]) out = old.slice(0, i);
    out?.push(shared);
  }
  return out ?? old;
}

function indexById(items: readonly Json[]): Map<string, Json> {
  const byId = new Map<string, Json>();
  for (const item of items) {
    const id = idOf(item);
    if (id !== undefined && !byId.has(id)) byId.set(id, item);
  }
  return byId;
}

function shareObject(old: Record<string, Json>, next: Record<string, Json>): Json {
  const keys = Object.keys(next);
  let out: Record<string, Json> | undefined =
    Object.keys(old).length === keys.length ? undefined : {};
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i]!;
    const was = old[key];
    const had = was !== undefined || Object.prototype.hasOwnProperty.call(old, key);
    const value = had ? shareValue(was, next[key]) : next[key];
    if (out === undefined && (!had || value !== was)) {
      out = {};
      for (let k = 0; k < i; k++) put(out, keys[k]!, old[keys[k]!]);
    }
    if (out !== undefined) put(out, key, value);
  }
  return out ?? old;
}

function put(out: Record<string, Json>, key: string, value: Json): void {
  // A "__proto__" key (a name in a map of the plan) stays a key, as JSON.parse made it.
  if (key === '__proto__') {
    Object.defineProperty(out, key, {
      value,
      enumerable: true,
      writable: true,
      configurable: true,
    });
  } else {
    out[key] = value;
  }
}

/** The plan to adopt in place of `old`: `next`, sharing what did not change (see `share`). */
export function sharePlan(old: Plan | null, next: Plan): Plan {
  return old ? share(old, next) : next;
}
