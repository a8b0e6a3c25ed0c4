import { LANGUAGES, type LanguageCode, type NamespaceTexts, type TextTree } from './languages';

// Every namespace file under texts/ is picked up here; a new one needs no registration.
const modules = import.meta.glob<{ default: NamespaceTexts }>('./texts/*.ts', { eager: true });

function build(): Record<LanguageCode, TextTree> {
  const result = Object.fromEntries(LANGUAGES.map((l) => [l.code, {}])) as Record<
    LanguageCode,
    TextTree
  >;
  for (const [path, module] of Object.entries(modules)) {
    const namespace = /\/([^/]+)\.ts$/.exec(path)?.[1];
    if (!namespace) continue;
    for (const { code } of LANGUAGES) {
      const texts = module.default[code];
      if (texts) result[code][namespace] = texts;
    }
  }
  return result;
}

/** One dictionary tree per language; the first name of a key is its namespace (file name). */
export const dictionaries: Record<LanguageCode, TextTree> = build();
