import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test as base } from '@playwright/test';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.env.CUVELO_BINARY ?? join(repoRoot, 'build', 'cuvelo');

const STARTUP_TIMEOUT_MS = 15_000;
const SHUTDOWN_TIMEOUT_MS = 5_000;
const URL_PATTERN = /http:\/\/127\.0\.0\.1:(\d+)\/\?token=([A-Za-z0-9._~%+-]+)/;

export interface Backend {
  /** The URL the backend printed, token included: opening it signs the browser in. */
  url: string;
  /** http://127.0.0.1:<port> */
  origin: string;
  token: string;
  /** Everything the backend wrote so far (stdout and stderr), for diagnostics. */
  output(): string;
  /** Resolves with the exit code once the backend process has ended. */
  exited: Promise<number | null>;
}

function waitForUrl(
  child: ChildProcess,
  log: string[],
): Promise<{ url: string; port: string; token: string }> {
  return new Promise((resolvePromise, reject) => {
    let pending = '';
    const fail = (why: string) => {
      cleanup();
      reject(new Error(`${why}\n--- backend output ---\n${log.join('')}`));
    };
    const timer = setTimeout(
      () => fail(`backend printed no URL within ${STARTUP_TIMEOUT_MS} ms`),
      STARTUP_TIMEOUT_MS,
    );
    const onData = (chunk: Buffer) => {
      pending += chunk.toString('utf8');
      const lines = pending.split('\n');
      pending = lines.pop() ?? '';
      for (const line of lines) {
        const m = URL_PATTERN.exec(line);
        if (m) {
          cleanup();
          resolvePromise({ url: m[0], port: m[1]!, token: m[2]! });
          return;
        }
      }
    };
    const onExit = (code: number | null, signal: NodeJS.Signals | null) =>
      fail(`backend exited before printing its URL (code ${code}, signal ${signal})`);
    const onError = (err: Error) => fail(`could not start ${binary}: ${err.message}`);
    function cleanup() {
      clearTimeout(timer);
      child.stdout?.off('data', onData);
      child.off('exit', onExit);
      child.off('error', onError);
    }
    child.stdout?.on('data', onData);
    child.once('exit', onExit);
    child.once('error', onError);
  });
}

async function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((r) => child.once('exit', () => r()));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), SHUTDOWN_TIMEOUT_MS);
  await exited;
  clearTimeout(timer);
}

export const test = base.extend<{ backend: Backend }>({
  // Playwright reads the fixture's dependencies from this (empty) destructuring.
  // eslint-disable-next-line no-empty-pattern
  backend: async ({}, use, testInfo) => {
    if (!existsSync(binary)) {
      throw new Error(
        `backend binary not found at ${binary}; build it first (or set CUVELO_BINARY)`,
      );
    }
    const root = await mkdtemp(join(tmpdir(), 'cuvelo-e2e-'));
    const dirs = {
      HOME: join(root, 'home'),
      XDG_RUNTIME_DIR: join(root, 'runtime'),
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CACHE_HOME: join(root, 'cache'),
      XDG_DOCUMENTS_DIR: join(root, 'documents'),
    };
    for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true, mode: 0o700 });

    const log: string[] = [];
    const child = spawn(binary, ['--serve', '--port', '0'], {
      cwd: root,
      env: { ...process.env, ...dirs, CUVELO_E2E: '1' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const exited = new Promise<number | null>((r) => child.once('exit', (code) => r(code)));
    child.stdout.on('data', (c: Buffer) => log.push(c.toString('utf8')));
    child.stderr.on('data', (c: Buffer) => log.push(c.toString('utf8')));

    try {
      const { url, port, token } = await waitForUrl(child, log);
      await use({
        url,
        origin: `http://127.0.0.1:${port}`,
        token,
        output: () => log.join(''),
        exited,
      });
    } finally {
      await stop(child);
      if (testInfo.status !== testInfo.expectedStatus) {
        await testInfo.attach('backend-output.txt', {
          body: log.join(''),
          contentType: 'text/plain',
        });
      }
      await rm(root, { recursive: true, force: true });
    }
  },
});

export { expect } from '@playwright/test';
