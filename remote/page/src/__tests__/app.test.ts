// The page against a fake server in jsdom: requests, timers and what the operator sees.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TabletApp, TALLY_POLL_MS, VERSION_POLL_MS } from '../app';
import type { MixerSnapshot, Surface } from '../types';

interface Call {
  path: string;
  method: string;
  body: unknown;
  contentType: string | undefined;
}

class FakeServer {
  pin = '';
  authed = false;
  version = 1;
  surface: Surface | null = null;
  mixer: MixerSnapshot = { ok: true, program: 1, preview: 2, sources: [] };
  down = false;
  // While set, every PIN try is held back this many seconds (429), the right one too.
  heldSeconds = 0;
  // Surface replies wait this long (fake time): a load still under way.
  surfaceDelayMs = 0;
  calls: Call[] = [];

  fetch = (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    // The page passes paths as strings.
    const path = input as string;
    const headers = (init?.headers ?? {}) as Record<string, string>;
    const body = typeof init?.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined;
    this.calls.push({
      path,
      method: init?.method ?? 'GET',
      body,
      contentType: headers['Content-Type'],
    });
    if (this.down) return Promise.reject(new TypeError('network'));
    const json = (status: number, v: unknown) =>
      Promise.resolve(new Response(JSON.stringify(v), { status }));
    const allowed = !this.pin || this.authed;
    if (path === '/api/version') return json(200, { version: this.version });
    if (path === '/api/auth' && this.heldSeconds > 0)
      return Promise.resolve(
        new Response(JSON.stringify({ ok: false, retryAfter: this.heldSeconds }), {
          status: 429,
          headers: { 'Retry-After': String(this.heldSeconds) },
        }),
      );
    if (path === '/api/auth') {
      const ok = !this.pin || (body as { pin?: string }).pin === this.pin;
      if (ok) this.authed = true;
      return json(ok ? 200 : 401, { ok });
    }
    if (path === '/api/surface' && this.surfaceDelayMs > 0) {
      const authedNow = allowed;
      return new Promise((done) =>
        setTimeout(() => {
          done(
            authedNow
              ? new Response(JSON.stringify({ version: this.version, surface: this.surface }))
              : new Response('unauthorized\n', { status: 401 }),
          );
        }, this.surfaceDelayMs),
      );
    }
    if (!allowed) return Promise.resolve(new Response('unauthorized\n', { status: 401 }));
    if (path === '/api/surface') return json(200, { version: this.version, surface: this.surface });
    if (path.startsWith('/api/mixer') && !init?.method) return json(200, this.mixer);
    if (path === '/api/fire') {
      const sent = (body as { version?: number }).version;
      if (sent !== undefined && sent !== this.version)
        return json(409, { ok: false, error: 'stale surface' });
    }
    return json(200, { ok: true });
  };

  posts(path: string): unknown[] {
    return this.calls.filter((c) => c.path === path && c.method === 'POST').map((c) => c.body);
  }

  gets(path: string): number {
    return this.calls.filter((c) => c.path === path && c.method === 'GET').length;
  }
}

const cuesSurface: Surface = {
  planName: 'Evening Show',
  i18n: {
    waiting: 'Waiting for surface',
    pinWrong: 'Wrong PIN',
    on: 'ON',
    off: 'OFF',
    pinHint: '',
  },
  pages: [
    {
      id: 'cues',
      name: 'Cues',
      size: 'l',
      buttons: [
        { type: 'fire', id: 'b1', label: 'Cam 1', sub: 'Close-up', key: 'k1', alt: true },
        { type: 'fire', id: 'b2', label: 'Logo', ovl: { channel: 1, key: 'k3' } },
        { type: 'fader', id: 'b3', toggleId: 'b4', label: 'Music', value: 70 },
      ],
    },
    { id: 'cat', name: 'CAT', size: 'l', buttons: [{ type: 'fire', id: 'b5', label: 'All' }] },
    {
      id: 'ctrl',
      name: 'CTRL',
      type: 'mixer',
      size: 'l',
      buttons: [],
      mixer: { buses: 'all', inputs: true },
    },
  ],
};

let server: FakeServer;
let app: TabletApp;

// Lets the awaited fetch/json chains of the page run to their end.
async function settle() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await vi.advanceTimersByTimeAsync(0);
}

async function boot(configure?: (s: FakeServer) => void) {
  server = new FakeServer();
  server.surface = cuesSurface;
  configure?.(server);
  app = new TabletApp({ doc: document, win: window, fetch: server.fetch, now: () => Date.now() });
  app.start();
  await settle();
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel);
const all = (sel: string) => Array.from(document.querySelectorAll<HTMLElement>(sel));
const pinScreen = () => $('.pin')!;
const button = (label: string) => all('button').find((b) => b.textContent?.includes(label))!;
const dot = () => $('.dot')!.className;

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  app?.stop();
  vi.useRealTimers();
  document.body.textContent = '';
});

describe('PIN flow', () => {
  it('never shows the PIN screen without a PIN and renders plan name, tabs and buttons', async () => {
    await boot();
    expect(pinScreen().hidden).toBe(true);
    expect($('.title')!.textContent).toBe('Evening Show');
    expect(all('.tab').map((t) => t.textContent)).toEqual(['Cues', 'CAT', 'CTRL']);
    expect(all('.fire .lbl').map((l) => l.textContent)).toEqual(['Cam 1', 'Logo']);
  });

  it('asks for the PIN on 401, shows the wrong-PIN line, and loads the surface once accepted', async () => {
    await boot((s) => (s.pin = '4711'));
    expect(pinScreen().hidden).toBe(false);
    // Bilingual defaults until a surface arrives.
    expect($('.pin h2')!.textContent).toBe('🔒 PIN erforderlich / PIN required');
    const input = $<HTMLInputElement>('.pininput')!;
    expect(input.maxLength).toBe(4);
    expect(input.autocomplete).toBe('off');
    expect(document.activeElement).toBe(input);

    input.value = '1234';
    button('OK').click();
    await settle();
    expect(server.posts('/api/auth')).toEqual([{ pin: '1234' }]);
    expect(pinScreen().hidden).toBe(false);
    expect($('.pinerr')!.textContent).toBe('Falsche PIN / Wrong PIN');
    expect(input.value).toBe('');

    input.value = '4711';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await settle();
    expect(pinScreen().hidden).toBe(true);
    expect(all('.tab')).toHaveLength(3);
    // The surface's texts replace the defaults; an empty one does not.
    expect($('.pin h2')!.textContent).toBe('🔒 PIN erforderlich / PIN required');
    expect(app.texts.pinWrong).toBe('Wrong PIN');
    expect(app.texts.pinHint).toContain('Enter the PIN');
    expect(
      server.calls
        .filter((c) => c.method === 'POST')
        .every((c) => c.contentType === 'application/json'),
    ).toBe(true);
  });
  it('says to wait while the server holds PIN tries back, then takes the right PIN', async () => {
    await boot((s) => {
      s.pin = '4711';
      s.heldSeconds = 37;
    });
    const input = $<HTMLInputElement>('.pininput')!;
    input.value = '4711';
    button('OK').click();
    await settle();
    expect(pinScreen().hidden).toBe(false);
    expect($('.pinerr')!.textContent).toBe(
      'Zu viele Versuche – in 37 s erneut / Too many attempts – try again in 37 s',
    );
    server.heldSeconds = 0;
    input.value = '4711';
    button('OK').click();
    await settle();
    expect(pinScreen().hidden).toBe(true);
  });

  it('loads the surface at once when the PIN is accepted while a locked load is under way', async () => {
    await boot((s) => (s.pin = '4711'));
    server.surfaceDelayMs = 300;
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS); // a poll starts a load that will get 401
    $<HTMLInputElement>('.pininput')!.value = '4711';
    button('OK').click();
    await vi.advanceTimersByTimeAsync(700);
    await settle();
    expect(pinScreen().hidden).toBe(true);
    expect(all('.tab')).toHaveLength(3);
  });

  it('keeps the digits being typed while the version poll finds the surface still locked', async () => {
    await boot((s) => (s.pin = '4711'));
    const input = $<HTMLInputElement>('.pininput')!;
    input.value = '47';
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS * 2);
    await settle();
    expect(server.gets('/api/surface')).toBeGreaterThan(1);
    expect(pinScreen().hidden).toBe(false);
    expect(input.value).toBe('47');
  });
});

describe('version polling', () => {
  it('polls every 2 s, reloads on a new version, and only the dot shows a lost server', async () => {
    await boot();
    expect(server.gets('/api/surface')).toBe(1);
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS);
    expect(server.gets('/api/version')).toBe(1);
    expect(server.gets('/api/surface')).toBe(1);

    server.version = 2;
    server.surface = {
      planName: 'Other Plan',
      pages: [{ name: 'Cues', buttons: [{ type: 'fire', id: 'b1', label: 'New' }] }],
    };
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS);
    await settle();
    expect(server.gets('/api/surface')).toBe(2);
    expect($('.title')!.textContent).toBe('Other Plan');
    expect(all('.fire .lbl').map((l) => l.textContent)).toEqual(['New']);

    server.down = true;
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS);
    await settle();
    expect(dot()).toContain('stale');
    expect(all('.fire .lbl').map((l) => l.textContent)).toEqual(['New']);
    server.down = false;
    await vi.advanceTimersByTimeAsync(VERSION_POLL_MS);
    await settle();
    expect(dot()).not.toContain('stale');
  });

  it('shows the waiting text and no tabs for a surface without buttons', async () => {
    await boot(
      (s) =>
        (s.surface = {
          i18n: { waiting: 'Waiting for surface' },
          pages: [{ name: 'Cues', buttons: [] }],
        }),
    );
    expect($('.waiting')!.textContent).toBe('Waiting for surface');
    expect(all('.tab')).toHaveLength(0);
  });
});

describe('presses', () => {
  it('posts the button id; a fader row sends its value and its toggle 0 or the value', async () => {
    await boot();
    button('Logo').click();
    const fader = $<HTMLInputElement>('.hslider')!;
    expect(fader.value).toBe('70');
    fader.value = '35';
    fader.dispatchEvent(new Event('input'));
    fader.dispatchEvent(new Event('change'));
    button('ON').click();
    button('OFF').click();
    await settle();
    expect(server.posts('/api/fire')).toEqual([
      { buttonId: 'b2', version: 1 },
      { buttonId: 'b3', value: 35, version: 1 },
      { buttonId: 'b3', value: 35, version: 1 },
      { buttonId: 'b4', value: 0, version: 1 },
      { buttonId: 'b4', value: 35, version: 1 },
    ]);
  });

  it.each([
    ['⏯ Play / Pause', [{ buttonId: 'b1', alt: 'playpause', version: 1 }]],
    ['🔄 Restart', [{ buttonId: 'b1', alt: 'restart', version: 1 }]],
    ['✕', []],
  ])('a long press opens the action sheet; %s sends %o', async (choice, sent) => {
    await boot();
    const cam = button('Cam 1');
    cam.dispatchEvent(new Event('pointerdown'));
    await vi.advanceTimersByTimeAsync(450);
    cam.dispatchEvent(new Event('pointerup'));
    cam.click(); // the click that ends the long press is not a press
    expect($('.sheet')!.hidden).toBe(false);
    expect($('.sheettitle')!.textContent).toBe('Cam 1 — Close-up');
    button(choice).click();
    await settle();
    expect($('.sheet')!.hidden).toBe(true);
    expect(server.posts('/api/fire')).toEqual(sent);
  });

  it('a short tap on an alt button presses it; a right click opens the sheet', async () => {
    await boot();
    const cam = button('Cam 1');
    cam.dispatchEvent(new Event('pointerdown'));
    await vi.advanceTimersByTimeAsync(200);
    cam.dispatchEvent(new Event('pointerup'));
    cam.click();
    await vi.advanceTimersByTimeAsync(450);
    expect($('.sheet')!.hidden).toBe(true);
    cam.dispatchEvent(new MouseEvent('contextmenu', { cancelable: true }));
    expect($('.sheet')!.hidden).toBe(false);
    $('.sheet')!.click(); // outside the panel
    expect($('.sheet')!.hidden).toBe(true);
    await settle();
    expect(server.posts('/api/fire')).toEqual([{ buttonId: 'b1', version: 1 }]);
  });

  it('a press from buttons of an older plan is refused and the page loads the new surface', async () => {
    await boot();
    // The plan changed since the last load and the version poll has not seen it yet.
    server.version = 2;
    server.surface = {
      planName: 'Other Plan',
      pages: [{ name: 'Cues', buttons: [{ type: 'fire', id: 'b2', label: 'Intro' }] }],
    };
    button('Logo').click();
    await settle();
    expect(server.gets('/api/surface')).toBe(2);
    expect(all('.fire .lbl').map((l) => l.textContent)).toEqual(['Intro']);
    button('Intro').click();
    await settle();
    expect(server.posts('/api/fire')).toEqual([
      { buttonId: 'b2', version: 1 },
      { buttonId: 'b2', version: 2 },
    ]);
    expect(server.gets('/api/surface')).toBe(2);
  });
});

describe('tally', () => {
  it('polls every 400 ms on a page with tallied buttons, and only there', async () => {
    await boot((s) => {
      s.mixer = {
        ok: true,
        program: 1,
        preview: 2,
        sources: [
          { number: 1, key: 'k1' },
          { number: 3, key: 'k3' },
        ],
        overlays: [{ number: 1, input: 3 }],
      };
    });
    await settle();
    expect(button('Cam 1').className).toContain('t-pgm');
    expect(button('Cam 1').querySelector('.badge')!.textContent).toBe('PGM');
    expect(button('Logo').querySelector('.badge')!.textContent).toBe('ON');
    server.mixer = { ...server.mixer, program: 3 };
    await vi.advanceTimersByTimeAsync(TALLY_POLL_MS);
    await settle();
    expect(button('Cam 1').className).not.toContain('t-pgm');

    const before = server.gets('/api/mixer');
    button('CAT').click(); // no tallied buttons there
    await vi.advanceTimersByTimeAsync(TALLY_POLL_MS * 5);
    expect(server.gets('/api/mixer')).toBe(before);
    // A failing tally poll leaves the dot alone.
    button('Cues').click();
    server.down = true;
    await vi.advanceTimersByTimeAsync(TALLY_POLL_MS);
    await settle();
    expect(dot()).not.toContain('stale');
  });
});

describe('mixer view', () => {
  const mixer: MixerSnapshot = {
    ok: true,
    master: { id: 'Master', name: 'Master', volume: 80, m1: 0.25, m2: 0 },
    buses: [{ id: 'BusA', name: 'Bus A', used: true, volume: 50 }],
    inputs: [{ id: 'Input:2', name: 'Mic', number: 2, key: 'k2', volume: 30 }],
    outputs: [
      { type: 'output', number: 1, source: 'Output' },
      { type: 'output', number: 2, source: 'Input 2' },
    ],
    sources: [{ number: 2, title: 'Mic', key: 'k2' }],
    transport: { recording: true },
    sampling: 200,
  };

  it('shows the strips, posts volume, mute and transport, and does not jump while a fader is held', async () => {
    await boot((s) => (s.mixer = mixer));
    button('CTRL').click();
    await settle();
    expect(server.calls.some((c) => c.path === '/api/mixer?all=1')).toBe(true);
    expect(all('.strip .sname').map((n) => n.textContent)).toEqual(['Master', 'Bus A', 'Mic']);
    const master = $<HTMLInputElement>('.strip[data-id="Master"] .vslider')!;
    expect(master.value).toBe('80');

    master.dispatchEvent(new Event('pointerdown'));
    master.value = '42';
    master.dispatchEvent(new Event('input'));
    await vi.advanceTimersByTimeAsync(400); // two polls while held
    await settle();
    expect(master.value).toBe('42');
    master.dispatchEvent(new Event('change'));
    $<HTMLButtonElement>('.strip[data-id="Input:2"] .mute')!.click();
    // The bar stays the same elements between polls (a rebuild under a finger loses the tap)
    // and its lamps follow the snapshot.
    const rec = button('REC');
    expect(rec.className).toContain('lit');
    server.mixer = { ...mixer, transport: { recording: false } };
    await vi.advanceTimersByTimeAsync(400);
    await settle();
    expect(button('REC')).toBe(rec);
    expect(rec.className).not.toContain('lit');
    server.mixer = mixer;
    await vi.advanceTimersByTimeAsync(400);
    await settle();
    button('REC').click(); // lit: stops
    button('STREAM').click();
    const sel = all('select') as HTMLSelectElement[];
    expect(sel[0]!.disabled).toBe(true);
    expect(sel[0]!.title).toBe('Output 1 = Program (read-only)');
    expect(sel[1]!.value).toBe('input:2');
    sel[1]!.value = 'mix:3';
    sel[1]!.dispatchEvent(new Event('change'));
    await settle();
    expect(server.posts('/api/mixer/set')).toEqual([
      { target: 'Master', volume: 42 },
      { target: 'Master', volume: 42 },
      { target: 'Input:2', muted: true },
    ]);
    expect(server.posts('/api/mixer/fn')).toEqual([
      { fn: 'StopRecording', params: {} },
      { fn: 'StartStreaming', params: {} },
      { fn: 'SetOutput2', params: { Value: 'Mix', Mix: '3' } },
    ]);

    // Leaving the view stops its polling.
    button('CAT').click();
    const n = server.calls.length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(server.calls.filter((c) => c.path.startsWith('/api/mixer')).length).toBe(
      server.calls.slice(0, n).filter((c) => c.path.startsWith('/api/mixer')).length,
    );
  });
});
