// Every vMix function the UI can send must be one vMix knows: a misspelt function fails the
// rehearsal against vmix-sim (which answers 500, as vMix does), not the show. The functions come
// from the whole catalogue (as vMix gets each entry), the command menu's and the text link's
// lists, the shortcut table and every send in the UI's own code.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { shortcutFor } from '../../features/main/shortcuts';
import { TEXT_LINK_EFFECTS } from '../../features/builder/textLinkRules';
import { COMMAND_GROUPS } from '../../plan/commandEdits';
import { simBuilt, startSim, stopSim, type SimProcess } from '../../testing/vmixSim';
import {
  CATALOG,
  catalogDefinition,
  MULTI_TRANSPORT_FUNCTIONS,
  PLAYABLE_FUNCTIONS,
  TRANSITIONS,
} from '../functions';

/**
 * How vMix gets a function the UI names: a catalogue entry as its `api` (the list steps are
 * NextItem and PreviousItem), a transport group as the seven functions it makes; layout items and
 * HTTP requests never reach vMix, and SelectVideoList sends its transition, which the transition
 * list covers.
 */
function sentAs(name: string): string[] {
  const definition = catalogDefinition(name);
  if (!definition) return [name];
  switch (definition.id) {
    case 'LineBreak':
    case 'TextLabel':
    case 'HTTPRequest':
    case 'SelectVideoList':
      return [];
    case 'MultiTransport':
      return [...MULTI_TRANSPORT_FUNCTIONS];
    default:
      return [definition.api];
  }
}

const sources = import.meta.glob<string>(
  [
    '../../**/*.ts',
    '../../**/*.tsx',
    '!../../**/__tests__/**',
    '!../../testing/**',
    '!../../i18n/**',
  ],
  { query: '?raw', import: 'default', eager: true },
);

// A function name where the code hands one to vMix: the first argument of a send, a command's
// `vmixCommand` or `fn`, the function of an API call, or a numbered name made in place. `${…}` in a name stands for a channel
// or camera number, 1 to 8.
const NAME = String.raw`([A-Z][A-Za-z0-9]*(?:\$\{[^}]+\}[A-Za-z0-9]*)?)`;
const SENDS = [
  new RegExp(
    String.raw`(?:executeCommand|rawSend|send|overlayCommand)\(\s*['\x60]${NAME}['\x60]`,
    'g',
  ),
  new RegExp(String.raw`sendVmixFunction\([^,]+,\s*['\x60]${NAME}['\x60]`, 'g'),
  new RegExp(String.raw`'SendVmixCommand',\s*'main',\s*['\x60]${NAME}['\x60]`, 'g'),
  new RegExp(String.raw`\b(?:vmixCommand|fn):\s*['\x60]${NAME}['\x60]`, 'g'),
  new RegExp(String.raw`Function=${NAME}`, 'g'),
  // A numbered function made in place (OverlayInput${n}Out, ReplayACamera${camera}); an id
  // such as Custom${n} is a value, not a function.
  new RegExp(String.raw`(?<!\bid: )\x60([A-Z][A-Za-z0-9]{2,}\$\{[^}]+\}[A-Za-z0-9]*)\x60`, 'g'),
];

function expand(name: string): string[] {
  if (!name.includes('${')) return [name];
  return [1, 2, 3, 4, 5, 6, 7, 8].map((n) => name.replace(/\$\{[^}]+\}/, String(n)));
}

function sentInCode(): Map<string, string> {
  const found = new Map<string, string>();
  for (const [file, text] of Object.entries(sources)) {
    for (const pattern of SENDS) {
      for (const match of text.matchAll(pattern)) {
        for (const name of expand(match[1] ?? '')) found.set(name, file);
      }
    }
  }
  return found;
}

function shortcutFunctions(): string[] {
  const names = new Set<string>();
  const keys = [
    ' ',
    'r',
    'n',
    'b',
    'l',
    'c',
    'Enter',
    ...'0123456789',
    ...Array.from({ length: 10 }, (_, i) => `F${i + 1}`),
  ];
  for (const key of keys)
    for (const shiftKey of [false, true])
      for (const [ctrlKey, altKey] of [
        [false, false],
        [true, false],
        [false, true],
      ] as const) {
        const code = /^\d$/.test(key) ? `Digit${key}` : key;
        const action = shortcutFor({ key, code, ctrlKey, metaKey: false, shiftKey, altKey });
        if (!action || action.group !== 'A') continue;
        if (action.kind === 'send') names.add(action.fn);
        if (action.kind === 'cut') names.add('Cut');
        if (action.kind === 'preview') names.add('PreviewInput');
        if (action.kind === 'overlay') names.add(`OverlayInput${action.channel}`);
      }
  return [...names];
}

/** Everything the UI may send, as vMix gets it, with where it comes from. */
function everyFunction(): Map<string, string> {
  const all = new Map<string, string>();
  const add = (name: string, from: string) => {
    for (const sent of sentAs(name)) all.set(sent, from);
  };
  for (const [name, file] of sentInCode()) add(name, file);
  CATALOG.forEach((definition) =>
    add(definition.id, `the catalogue's ${definition.category} group`),
  );
  TRANSITIONS.forEach((name) => add(name, 'the transition list'));
  PLAYABLE_FUNCTIONS.forEach((name) => add(name, 'the playable functions'));
  COMMAND_GROUPS.forEach((group) =>
    group.functions.forEach((name) => add(name, `the ${group.key} group`)),
  );
  TEXT_LINK_EFFECTS.forEach((group) =>
    group.ids.forEach((name) => add(name, `the text link's ${group.category} effects`)),
  );
  shortcutFunctions().forEach((name) => add(name, 'the keyboard shortcuts'));
  return all;
}

describe.skipIf(!simBuilt)('functions the UI sends', () => {
  let sim: SimProcess;
  let known: Set<string>;

  beforeAll(async () => {
    const started = await startSim();
    sim = started.process;
    const res = await fetch(`http://127.0.0.1:${started.port}/sim/functions`);
    known = new Set(((await res.json()) as string[]).map((name) => name.toLowerCase()));
  });
  afterAll(() => stopSim(sim));

  it('are all functions vMix knows', () => {
    const all = everyFunction();
    // The search itself must find the sends of every road to vMix, or it proves nothing.
    for (const name of [
      'SetVolumeFade',
      'AudioBusOn',
      'OverlayInput8Out',
      'ReplayMarkInOut',
      'SelectCategory',
      'ReplayACamera8',
      'Loop',
      'CutDirect',
    ])
      expect(all.has(name), `${name} not found among the UI's sends`).toBe(true);
    const unknown = [...all].filter(([name]) => !known.has(name.toLowerCase()));
    expect(unknown.map(([name, from]) => `${name} (${from})`)).toEqual([]);
  });
});
