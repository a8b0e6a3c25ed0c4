// The page's own texts: German/English until the first surface brings the operator's language.
export const DEFAULT_TEXTS = {
  waiting: 'Warte auf Sync … / Waiting for sync …',
  pinTitle: 'PIN erforderlich / PIN required',
  pinHint: 'PIN aus den Cuvelo-Einstellungen eingeben. / Enter the PIN from the Cuvelo settings.',
  pinWrong: 'Falsche PIN / Wrong PIN',
  pinWait: 'Zu viele Versuche – in {s} s erneut / Too many attempts – try again in {s} s',
  on: 'ON',
  off: 'OFF',
};

export type Texts = Record<string, string>;

// Every non-empty entry of the surface's texts replaces the page's text of the same key.
export function applyTexts(texts: Texts, i18n: unknown): Texts {
  const out = { ...texts };
  if (i18n && typeof i18n === 'object') {
    for (const [k, v] of Object.entries(i18n as Record<string, unknown>)) {
      if (typeof v === 'string' && v !== '') out[k] = v;
    }
  }
  return out;
}
