// The colours behind a cue's graphics text. Plans store the German palette names; older plans
// and hand-written files also use English or alternative spellings, mapped here first.

export interface RowColours {
  background: string;
  color: string;
}

interface PaletteEntry {
  name: string;
  light: RowColours;
  dark: RowColours;
}

const entry = (name: string, light: [string, string], dark: [string, string]): PaletteEntry => ({
  name,
  light: { background: light[0], color: light[1] },
  dark: { background: dark[0], color: dark[1] },
});

/** In menu order; the first entry is what an unknown name gets. */
export const PALETTE: readonly PaletteEntry[] = [
  entry('Standard', ['transparent', '#333333'], ['transparent', '#ffffff']),
  entry('Blau', ['#dbeafe', '#1e3a8a'], ['#1e40af', '#ffffff']),
  entry('Grün', ['#d1fae5', '#064e3b'], ['#059669', '#ffffff']),
  entry('Orange', ['#fed7aa', '#92400e'], ['#d97706', '#ffffff']),
  entry('Rot', ['#fee2e2', '#991b1b'], ['#dc2626', '#ffffff']),
  entry('Violett', ['#ede9fe', '#4c1d95'], ['#7c3aed', '#ffffff']),
  entry('Pink', ['#fce7f3', '#831843'], ['#db2777', '#ffffff']),
  entry('Türkis', ['#cffafe', '#164e63'], ['#0891b2', '#ffffff']),
  entry('Indigo', ['#e0e7ff', '#312e81'], ['#4f46e5', '#ffffff']),
  entry('Grau Hell', ['#f3f4f6', '#374151'], ['#6b7280', '#ffffff']),
  entry('Grau Mittel', ['#e5e7eb', '#4b5563'], ['#4b5563', '#f3f4f6']),
  entry('Grau Dunkel', ['#d1d5db', '#111827'], ['#374151', '#e5e7eb']),
  entry('Gelb', ['#fef3c7', '#78350f'], ['#ca8a04', '#ffffff']),
  entry('Lime', ['#ecfccb', '#365314'], ['#65a30d', '#ffffff']),
  entry('Cyan', ['#e0f2fe', '#075985'], ['#0e7490', '#ffffff']),
  entry('Amber', ['#fef3c7', '#78350f'], ['#d97706', '#ffffff']),
  // The contrast entry: "Schwarz" in the light theme, "Weiß" in the dark one. A cue keeps it
  // under either name, so switching the theme never drops a row back to Standard.
  entry('Schwarz', ['#374151', '#ffffff'], ['#e5e7eb', '#111827']),
];

const ALIASES: Readonly<Record<string, string>> = {
  Lila: 'Violett',
  Purple: 'Violett',
  Violet: 'Violett',
  Blue: 'Blau',
  Green: 'Grün',
  Red: 'Rot',
  Yellow: 'Gelb',
  Turquoise: 'Türkis',
  Black: 'Schwarz',
  White: 'Schwarz',
  Weiss: 'Schwarz',
  Weiß: 'Schwarz',
};

const BY_NAME = new Map(PALETTE.map((e) => [e.name, e]));

/** The palette name a stored colour stands for ("Blue" → "Blau"); unknown names give "Standard". */
export function paletteName(stored: string | null | undefined): string {
  const name = stored ?? '';
  const mapped = ALIASES[name] ?? name;
  return BY_NAME.has(mapped) ? mapped : (PALETTE[0]?.name ?? 'Standard');
}

/** Background and text colour of a cue's graphics cell in the theme. */
export function rowColours(stored: string | null | undefined, dark: boolean): RowColours {
  const found = BY_NAME.get(paletteName(stored)) ?? PALETTE[0]!;
  return dark ? found.dark : found.light;
}

/**
 * The colours an operator can pick in the theme, as they are named there: every entry but
 * Standard, the contrast entry called "Schwarz" in the light theme and "Weiß" in the dark one.
 */
export function themeColours(dark: boolean): Array<{ name: string; colours: RowColours }> {
  return PALETTE.slice(1).map((e) => ({
    name: dark && e.name === 'Schwarz' ? 'Weiß' : e.name,
    colours: dark ? e.dark : e.light,
  }));
}
