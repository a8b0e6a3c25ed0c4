/** The dictionaries in the order of the settings' language selector, with the names shown there. */
export const LANGUAGES = [
  { code: 'EN', name: 'English' },
  { code: 'DE', name: 'Deutsch' },
  { code: 'ES', name: 'Español' },
  { code: 'PT', name: 'Português' },
  { code: 'FR', name: 'Français' },
  { code: 'IT', name: 'Italiano' },
  { code: 'NL', name: 'Nederlands' },
  { code: 'FI', name: 'Suomi' },
  { code: 'SV', name: 'Svenska' },
  { code: 'DK', name: 'Dansk' },
  { code: 'CZ', name: 'Čeština' },
  { code: 'SK', name: 'Slovenčina' },
  { code: 'HR', name: 'Hrvatski' },
  { code: 'HU', name: 'Magyar' },
  { code: 'RO', name: 'Română' },
  { code: 'EL', name: 'Ελληνικά' },
  { code: 'KO', name: '한국어' },
  { code: 'JA', name: '日本語' },
  { code: 'ZH', name: '中文' },
  { code: 'PL', name: 'Polski' },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]['code'];

export const FALLBACK_LANGUAGE: LanguageCode = 'DE';

/** A dictionary subtree: names leading to texts or further subtrees. */
export interface TextTree {
  [name: string]: string | TextTree;
}

/**
 * The texts of one namespace in every language. Each file under `texts/`
 * exports one of these; `dictionaries.ts` joins them into one tree per language.
 */
export type NamespaceTexts = Record<LanguageCode, TextTree>;
