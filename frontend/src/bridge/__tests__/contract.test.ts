// @vitest-environment node
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

// The page's TypeScript program carries no Node types: the file reading this test needs is
// loaded untyped and described here.
interface Dirent {
  name: string;
  parentPath: string;
  isFile(): boolean;
}
const nodeModule = <T>(name: string): Promise<T> => import(/* @vite-ignore */ name) as Promise<T>;
const { existsSync, readFileSync, readdirSync } = await nodeModule<{
  existsSync: (path: string) => boolean;
  readFileSync: (path: string, encoding: 'utf8') => string;
  readdirSync: (path: string, options: { withFileTypes: true; recursive: true }) => Dirent[];
}>('node:fs');

// Vitest names modules by URL path; files outside its root carry an "/@fs" prefix.
const fromRepo = (path: string) =>
  decodeURIComponent(new URL(`../../../../${path}`, import.meta.url).pathname).replace(
    /^\/@fs\//,
    '/',
  );

/** The backend's C++ sources of the given folders, tests left out. */
function cppSources(folders: string[]): { path: string; text: string }[] {
  return folders.flatMap((folder) =>
    readdirSync(fromRepo(folder), { withFileTypes: true, recursive: true })
      .filter(
        (e) => e.isFile() && /\.(cpp|h)$/.test(e.name) && !/\/tests?(\/|$)/.test(e.parentPath),
      )
      .map((e) => {
        const path = `${e.parentPath}/${e.name}`;
        return { path, text: readFileSync(path, 'utf8') };
      }),
  );
}

/** Every match of `pattern`'s first group in the given texts. */
function collect(texts: string[], pattern: RegExp): Set<string> {
  const found = new Set<string>();
  for (const text of texts) for (const m of text.matchAll(pattern)) found.add(m[1] ?? '');
  return found;
}

/** The member names of the named interfaces in contract.ts, read from its syntax tree. */
function contractKeys(...interfaces: string[]): Set<string> {
  const path = fromRepo('frontend/src/bridge/contract.ts');
  const source = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest);
  const keys = new Set<string>();
  source.forEachChild((node) => {
    if (!ts.isInterfaceDeclaration(node) || !interfaces.includes(node.name.text)) return;
    for (const member of node.members) {
      const name = member.name;
      if (name && (ts.isIdentifier(name) || ts.isStringLiteral(name))) keys.add(name.text);
    }
  });
  return keys;
}

const minus = (a: Set<string>, b: Set<string>) => [...a].filter((x) => !b.has(x)).sort();

describe('the typed contract against the backend', () => {
  // Every backend library: those of the later subsystems as they land.
  const later = ['thumbs', 'remote', 'devices', 'export', 'net', 'platform', 'core'];
  const sources = cppSources([
    'app',
    'bridge',
    'vmix',
    'plan',
    'hosts',
    ...later.filter((folder) => existsSync(fromRepo(folder))),
  ]).map((s) => s.text);

  it('lists exactly the operations the backend knows', () => {
    // The operation table (every name answers, "not available" until its subsystem lands) and
    // the names registered beside it (BrowserOpenURL, the end-to-end tests' EmitTestEvent).
    const table = collect(
      [readFileSync(fromRepo('app/operation_names.cpp'), 'utf8')],
      /"([A-Za-z]\w*)"/g,
    );
    const registered = collect(sources, /\.add(?:Handler|Waiting)?\(\s*"([A-Za-z]\w*)"/g);
    const backend = new Set([...table, ...registered]);
    expect(table.size).toBeGreaterThan(100); // the table was read, not an empty file
    // Both registration forms were recognised, the ordinary and the one that waits.
    expect(registered).toContain('LoadConfig');
    expect(registered).toContain('SendVmixCommand');

    const contract = contractKeys('Operations');
    expect({
      'in the backend, missing in contract.ts': minus(backend, contract),
      'in contract.ts, unknown to the backend': minus(contract, backend),
    }).toEqual({
      'in the backend, missing in contract.ts': [],
      'in contract.ts, unknown to the backend': [],
    });
  });

  it('types every event the backend emits', () => {
    const emitted = collect(sources, /\bemit\(\s*"([^"]+)"/g);
    // The form of the emit calls was recognised: a plan save always announces itself.
    expect(emitted).toContain('file-saved');

    const contract = contractKeys('BackendEvents');
    expect({ 'emitted by the backend, missing in contract.ts': minus(emitted, contract) }).toEqual({
      'emitted by the backend, missing in contract.ts': [],
    });
  });
});
