import { FALLBACK_LANGUAGE, type TextTree } from './languages';

export type Dictionaries = Record<string, TextTree>;
export type Values = Record<string, unknown>;

function walk(tree: TextTree | undefined, key: string): string | TextTree | undefined {
  let node: string | TextTree | undefined = tree;
  for (const part of key.split('.')) {
    if (node === undefined || typeof node === 'string') return undefined;
    node = Object.hasOwn(node, part) ? node[part] : undefined;
  }
  return node;
}

/** Replaces every "{name}" whose name is among `values`; other placeholders stay. */
export function fillPlaceholders(text: string, values: Values): string {
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

/**
 * Looks `key` up in the language's dictionary, then in German; the key itself
 * when neither has a text. Values fill the placeholders they name.
 */
export function translate(
  dictionaries: Dictionaries,
  language: string,
  key: string,
  values?: Values,
): string {
  let found = walk(dictionaries[language], key);
  if (typeof found !== 'string') found = walk(dictionaries[FALLBACK_LANGUAGE], key);
  const text = typeof found === 'string' ? found : key;
  if (values && Object.keys(values).length > 0) return fillPlaceholders(text, values);
  return text;
}

/** A site's own default wins when the lookup yields the key itself or an empty text. */
export function translateOr(
  dictionaries: Dictionaries,
  language: string,
  key: string,
  fallback: string,
  values?: Values,
): string {
  const text = translate(dictionaries, language, key, values);
  return text === key || text === '' ? fallback : text;
}

/** Every key (dotted path to a text) of a dictionary tree. */
export function keysOf(tree: TextTree, prefix = ''): string[] {
  const keys: string[] = [];
  for (const [name, node] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof node === 'string') keys.push(key);
    else keys.push(...keysOf(node, key));
  }
  return keys;
}
