// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  canonicalCueLength,
  cueLengthOrZero,
  MAX_CUE_LENGTH_SECONDS,
  parseCueLength,
} from '../lengthRule';

// The page's TypeScript program carries no Node types: the one function this test needs is
// loaded untyped and described here.
const nodeModule = <T>(name: string): Promise<T> => import(/* @vite-ignore */ name) as Promise<T>;
const { readFileSync } = await nodeModule<{
  readFileSync: (path: string, encoding: 'utf8') => string;
}>('node:fs');

// Vitest names modules by URL path; files outside its root carry an "/@fs" prefix.
const fromRepo = (path: string) =>
  decodeURIComponent(new URL(`../../../../${path}`, import.meta.url).pathname).replace(
    /^\/@fs\//,
    '/',
  );

/** The cases the backend's test reads too, so that the two readings cannot drift apart. */
const table = JSON.parse(readFileSync(fromRepo('plan/tests/data/cue_lengths.json'), 'utf8')) as {
  maxSeconds: number;
  valid: [string, number, string][];
  invalid: string[];
};

describe('a cue length', () => {
  it('has the bound the backend has', () => {
    expect(MAX_CUE_LENGTH_SECONDS).toBe(table.maxSeconds);
  });

  it.each(table.valid)('%j is %i s, written as %j', (text, seconds, canonical) => {
    expect(parseCueLength(text)).toBe(seconds);
    expect(canonicalCueLength(text)).toBe(canonical);
    // What the editor writes reads back as the same length.
    expect(parseCueLength(canonical)).toBe(seconds);
  });

  it.each(table.invalid)('%j is no length and counts 0:00', (text) => {
    expect(parseCueLength(text)).toBeNull();
    expect(canonicalCueLength(text)).toBeNull();
    expect(cueLengthOrZero(text)).toBe(0);
  });

  it('reads a missing length as 0', () => {
    expect(parseCueLength(undefined)).toBe(0);
    expect(parseCueLength(null)).toBe(0);
  });
});
