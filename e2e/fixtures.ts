import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test as base, expect } from '@playwright/test';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.env.CUVELO_BINARY ?? join(repoRoot, 'build', 'cuvelo');
const simBinary = process.env.CUVELO_VMIX_SIM ?? join(repoRoot, 'build', 'vmix-sim');
const SIM_PATTERN = /vmix-sim listening http=127\.0\.0\.1:(\d+) tcp=127\.0\.0\.1:(\d+)/;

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
  /** Ends the process at once (SIGKILL), as a crash would; resolves once it has gone. */
  kill(): Promise<void>;
  /** The documents folder the backend works in (Cuvelo/config, Cuvelo/plans below it). */
  documents: string;
  /** The backend's home folder (mock files go to Documents/Cuvelo/mock below it). */
  home: string;
}

/** A vMix stand-in on loopback; stop and start keep its ports. */
export interface VmixSim {
  httpPort: number;
  tcpPort: number;
  /** http://127.0.0.1:<httpPort> */
  origin: string;
  running(): boolean;
  stop(): Promise<void>;
  start(): Promise<void>;
}

/**
 * Settings the backend starts with; the main vMix instance points at the stand-in, and every other
 * address (second vMix, LED wall, thumbnail host) is this machine too: no test reaches the LAN.
 */
export interface BackendSettings {
  language: string;
  theme: string;
  /** How long a still (or a live source) holds its command in playback; 5 s when left out. */
  defaultImageDurationSec?: number;
}

/** A loopback port nothing listens on now, for a server the program starts itself. */
async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
  });
}

function configYaml(
  settings: BackendSettings,
  sim: VmixSim,
  thumbnailPort: number,
  webControllerPort: number,
): string {
  return `language: ${settings.language}
media_path: media
theme: ${settings.theme}
live_grafik_column_name: ""
vmix_main:
  ip: 127.0.0.1
  port: ${sim.httpPort}
  enabled: true
  use_mock_file: false
  mock_file_path: ""
vmix_ads:
  ip: 127.0.0.1
  port: 8088
  enabled: false
  use_mock_file: false
  mock_file_path: ""
letviz:
  ip: 127.0.0.1
  port: 12400
  enabled: false
edit_password: ""
auto_backup: true
snapshot_proxy_enabled: true
hide_thumbnail_hint: false
snapshot_proxy_host: 127.0.0.1
snapshot_proxy_port: ${thumbnailPort}
show_thumbnails: true
thumbnail_mode: always
thumbnail_cache_duration: 300000
auto_calculate_duration: true
default_image_duration: ${settings.defaultImageDurationSec ?? 5}
default_drag_transition: Cut
auto_restart_before_playback: false
audio_fade_enabled: false
audio_fade_volume: 100
audio_fade_duration: 1000
audio_bus_enabled: false
audio_bus_default: M
last_used_directory: ""
recent_files: []
enable_command_logging: true
enable_playback_logging: false
keyboard_shortcuts_enabled: true
overlay_auto_switch: false
web_controller_port: ${webControllerPort}
web_controller_pin: ""
web_controller_enabled: false
`;
}

function spawnSim(httpPort: number, tcpPort: number, log: string[]) {
  const child = spawn(simBinary, ['--http-port', String(httpPort), '--tcp-port', String(tcpPort)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stderr.on('data', (c: Buffer) => log.push(c.toString('utf8')));
  return new Promise<{ child: ChildProcess; http: number; tcp: number }>(
    (resolvePromise, reject) => {
      let pending = '';
      const timer = setTimeout(
        () => reject(new Error(`vmix-sim did not start\n${log.join('')}`)),
        STARTUP_TIMEOUT_MS,
      );
      child.stdout.on('data', (c: Buffer) => {
        const text = c.toString('utf8');
        log.push(text);
        pending += text;
        const m = SIM_PATTERN.exec(pending);
        if (m) {
          clearTimeout(timer);
          resolvePromise({ child, http: Number(m[1]), tcp: Number(m[2]) });
        }
      });
      child.once('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`vmix-sim exited with ${code}\n${log.join('')}`));
      });
    },
  );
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

/** A fresh temporary home with its XDG folders, for one program that must not touch ours. */
export async function privateFolders(prefix: string) {
  const root = await mkdtemp(join(tmpdir(), prefix));
  const dirs = {
    HOME: join(root, 'home'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_DOCUMENTS_DIR: join(root, 'documents'),
  };
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true, mode: 0o700 });
  return { root, dirs };
}

/**
 * A vmix-sim on free loopback ports, for the `vmixSim` fixture and for benchmarks that need more
 * than one. `stop()` ends it for good unless `start()` brings it back on the same ports.
 */
export async function launchVmixSim(): Promise<VmixSim> {
  if (!existsSync(simBinary)) throw new Error(`vmix-sim not found at ${simBinary}; build it first`);
  const log: string[] = [];
  let current = await spawnSim(0, 0, log);
  const ports = { http: current.http, tcp: current.tcp };
  let alive = true;
  return {
    httpPort: ports.http,
    tcpPort: ports.tcp,
    origin: `http://127.0.0.1:${ports.http}`,
    running: () => alive,
    async stop() {
      if (!alive) return;
      alive = false;
      await stop(current.child);
    },
    async start() {
      if (alive) return;
      current = await spawnSim(ports.http, ports.tcp, log);
      alive = true;
    },
  };
}

/**
 * Writes the settings a program started in `documents` reads: the main vMix instance is the
 * stand-in.
 */
export async function writeBackendConfig(
  documents: string,
  settings: BackendSettings,
  sim: VmixSim,
): Promise<void> {
  const configDir = join(documents, 'Cuvelo', 'config');
  await mkdir(configDir, { recursive: true });
  // The program runs its own thumbnail server for the stand-in on this port: one per run, so
  // that runs side by side never read each other's pictures.
  const thumbnailPort = await freePort();
  // The same for the web controller, which a test may switch on (on loopback: CUVELO_E2E).
  const webControllerPort = await freePort();
  await writeFile(
    join(configDir, 'config.yaml'),
    configYaml(settings, sim, thumbnailPort, webControllerPort),
    { mode: 0o600 },
  );
}

/** A browser host in folders of its own, talking to `sim`; `stop()` ends it and removes them. */
export async function launchBackend(
  sim: VmixSim,
  settings: BackendSettings,
): Promise<Backend & { stop(): Promise<void> }> {
  if (!existsSync(binary)) {
    throw new Error(`backend binary not found at ${binary}; build it first (or set CUVELO_BINARY)`);
  }
  const { root, dirs } = await privateFolders('cuvelo-e2e-');
  await writeBackendConfig(dirs.XDG_DOCUMENTS_DIR, settings, sim);

  const log: string[] = [];
  const child = spawn(binary, ['--serve', '--port', '0'], {
    cwd: root,
    env: {
      ...process.env,
      ...dirs,
      CUVELO_E2E: '1',
      // The activity feed subscribes to this vmix-sim, not to port 8099.
      CUVELO_VMIX_TCP_PORT: String(sim.tcpPort),
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise<number | null>((r) => child.once('exit', (code) => r(code)));
  child.stdout.on('data', (c: Buffer) => log.push(c.toString('utf8')));
  child.stderr.on('data', (c: Buffer) => log.push(c.toString('utf8')));
  const end = async () => {
    await stop(child);
    await rm(root, { recursive: true, force: true });
  };
  try {
    const { url, port, token } = await waitForUrl(child, log);
    return {
      url,
      origin: `http://127.0.0.1:${port}`,
      token,
      output: () => log.join(''),
      exited,
      async kill() {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        await exited;
      },
      documents: dirs.XDG_DOCUMENTS_DIR,
      home: dirs.HOME,
      stop: end,
    };
  } catch (error) {
    await end();
    throw error;
  }
}

export const test = base.extend<{
  backend: Backend;
  vmixSim: VmixSim;
  backendSettings: BackendSettings;
}>({
  backendSettings: [{ language: 'EN', theme: 'dark' }, { option: true }],

  // The host's Content-Security-Policy must let the page do all it does: whatever it blocks
  // (Chromium reports each refusal on the console) fails the test that met it.
  page: async ({ page }, use) => {
    const refused: string[] = [];
    page.on('console', (message) => {
      const text = message.text();
      if (text.includes('Content Security Policy')) refused.push(text.slice(0, 300));
    });
    await use(page);
    expect(refused, 'the page met its Content-Security-Policy').toEqual([]);
  },

  // Playwright reads the fixture's dependencies from this (empty) destructuring.
  // eslint-disable-next-line no-empty-pattern
  vmixSim: async ({}, use) => {
    const sim = await launchVmixSim();
    try {
      await use(sim);
    } finally {
      await sim.stop();
    }
  },

  backend: async ({ vmixSim, backendSettings }, use, testInfo) => {
    const backend = await launchBackend(vmixSim, backendSettings);
    try {
      await use(backend);
    } finally {
      const output = backend.output();
      await backend.stop();
      if (testInfo.status !== testInfo.expectedStatus) {
        await testInfo.attach('backend-output.txt', {
          body: output,
          contentType: 'text/plain',
        });
      }
    }
  },
});

export { expect } from '@playwright/test';
