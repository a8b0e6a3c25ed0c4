import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { dictionaries } from './dictionaries';
import { FALLBACK_LANGUAGE } from './languages';
import { translate, translateOr, type Values } from './translate';

export interface I18n {
  language: string;
  /** The text of `key` in the current language (German, then the key itself, as fallbacks). */
  t: (key: string, values?: Values) => string;
  /** As `t`, but shows `fallback` when the key has no text anywhere or an empty one. */
  td: (key: string, fallback: string, values?: Values) => string;
}

export function makeI18n(language: string): I18n {
  return {
    language,
    t: (key, values) => translate(dictionaries, language, key, values),
    td: (key, fallback, values) => translateOr(dictionaries, language, key, fallback, values),
  };
}

const I18nContext = createContext<I18n>(makeI18n(FALLBACK_LANGUAGE));

export function I18nProvider({ language, children }: { language: string; children: ReactNode }) {
  const value = useMemo(() => makeI18n(language), [language]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18n {
  return useContext(I18nContext);
}
