import { describe, expect, it } from 'vitest';
import { dictionaries } from '../dictionaries';
import { GLOSSARY, type GlossaryConcept } from '../glossary';
import { LANGUAGES } from '../languages';
import { keysOf, translate } from '../translate';

/** Every text of `code` naming `concept` that misses the language's term or uses one it avoids. */
function offences(concept: GlossaryConcept, code: (typeof LANGUAGES)[number]['code']): string[] {
  const { use, avoid = [] } = concept.terms[code];
  const found: string[] = [];
  for (const key of keysOf(dictionaries.EN)) {
    if (!concept.english.test(translate(dictionaries, 'EN', key))) continue;
    const text = translate(dictionaries, code, key).toLocaleLowerCase();
    const wrong = avoid.find((word) => text.includes(word.toLocaleLowerCase()));
    if (!text.includes(use.toLocaleLowerCase()) || wrong)
      found.push(`${key}: "${translate(dictionaries, code, key)}"`);
  }
  return found;
}

describe('the glossary', () => {
  it.each(Object.entries(GLOSSARY))('keeps one word for "%s" in every language', (_, concept) => {
    const found = LANGUAGES.map(({ code }) => [code, offences(concept, code)] as const);
    expect(Object.fromEntries(found.filter(([, list]) => list.length > 0))).toEqual({});
  });

  it('flags a text that calls a concept by a turned-down word', () => {
    const fr = dictionaries.FR.settings as Record<string, string>;
    const kept = fr.vmixInputs;
    fr.vmixInputs = 'Entrées : {count}';
    try {
      expect(offences(GLOSSARY.input, 'FR')).toEqual(['settings.vmixInputs: "Entrées : {count}"']);
    } finally {
      fr.vmixInputs = kept!;
    }
  });
});
