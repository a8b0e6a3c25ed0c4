// The tablet page: PIN screen, surface polling, tabs, button grid with tally, action sheet,
// fader rows and the mixer view. Everything talks to the program's own server (same origin).
import { paginate, type MeasuredElement } from './paginate';
import { isTallied, tallyFor, type Tally } from './tally';
import { applyTexts, DEFAULT_TEXTS, type Texts } from './texts';
import { Throttle } from './throttle';
import type { MixerSnapshot, Surface, SurfaceElement, SurfacePage, ViewPage } from './types';
import {
  allBuses,
  buildStrips,
  FIXED_SOURCES,
  meterPercent,
  MIX_COUNT,
  needsRebuild,
  optionParams,
  outputFunction,
  outputLabel,
  PeakHold,
  sourceOption,
  TRANSPORT,
  valuesFor,
  type StripDef,
} from './mixerModel';

export const VERSION_POLL_MS = 2000;
export const TALLY_POLL_MS = 400;
export const DEFAULT_SAMPLING_MS = 200;
export const LONG_PRESS_MS = 450;
export const PRESS_FLASH_MS = 180;
export const RESIZE_SETTLE_MS = 250;
// A released fader ignores snapshots taken before vMix applied its last value.
export const FADER_SETTLE_MS = 400;

// Minimum column width per size class, and button height / font / sub-line font.
const SIZES: Record<string, { col: number; h: number; font: number; sub: number }> = {
  s: { col: 130, h: 64, font: 11, sub: 8 },
  m: { col: 180, h: 88, font: 13, sub: 9 },
  l: { col: 240, h: 116, font: 16, sub: 11 },
  xl: { col: 320, h: 148, font: 19, sub: 13 },
};

export interface AppEnv {
  doc: Document;
  win: Window;
  fetch: typeof fetch;
  now?: () => number;
}

type Json = Record<string, unknown>;

function h<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  cls?: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (cls) el.className = cls;
  if (text !== undefined) el.textContent = text;
  return el;
}

interface StripView {
  def: StripDef;
  root: HTMLElement;
  fader: HTMLInputElement;
  value: HTMLElement;
  mute: HTMLButtonElement;
  meters: { bar: HTMLElement; peak: HTMLElement; hold: PeakHold }[];
  muted: boolean;
  holding: boolean;
  ignoreUntil: number;
}

// The outputs and sources a transport bar's selectors list.
function transportShape(snap: MixerSnapshot | null): string {
  const outs = (snap?.outputs ?? []).map((o) => `${o.type}${o.number}`).join(',');
  const srcs = (snap?.sources ?? []).map((x) => `${x.number}:${x.title ?? ''}`).join(',');
  return `${outs}|${srcs}`;
}

export class TabletApp {
  readonly doc: Document;
  private readonly win: Window;
  private readonly fetchFn: typeof fetch;
  private readonly now: () => number;

  texts: Texts = { ...DEFAULT_TEXTS };
  surface: Surface | null = null;
  version = -1;
  views: ViewPage[] = [];
  active = 0;

  private title!: HTMLElement;
  private dot!: HTMLElement;
  main!: HTMLElement;
  private tabs!: HTMLElement;
  private pin!: HTMLElement;
  private pinInput!: HTMLInputElement;
  private pinError!: HTMLElement;
  private pinHeading!: HTMLElement;
  private pinHint!: HTMLElement;
  private sheet!: HTMLElement;
  private sheetTitle!: HTMLElement;
  private sheetId = '';

  private timer: number | null = null;
  // Bumped at every render: a poll reply that lands after the view changed is dropped.
  private generation = 0;
  private versionTimer: number | null = null;
  private resizeTimer: number | null = null;
  private tallyCells: { el: SurfaceElement; node: HTMLElement; last: string }[] = [];
  private mixerShowInputs: boolean | null = null;
  private mixerSnap: MixerSnapshot | null = null;
  private mixerPage: SurfacePage | null = null;
  private strips: StripView[] = [];
  private stripsBox: HTMLElement | null = null;
  private transportBox: HTMLElement | null = null;
  // What the transport bar was built for; rebuilding it under a finger would swallow the tap.
  private transportShape = '';
  private loading = false;
  // A load asked for while one is running (a PIN accepted during a poll's load) runs after it.
  private loadAgain = false;
  // Counts accepted PINs: a 401 to a load sent before the latest one is out of date.
  private authEpoch = 0;

  constructor(env: AppEnv) {
    this.doc = env.doc;
    this.win = env.win;
    this.fetchFn = env.fetch;
    this.now = env.now ?? (() => Date.now());
    this.mount();
  }

  // ---- start -------------------------------------------------------------------------------

  start(): void {
    this.applyPinTexts();
    void this.loadSurface();
    this.versionTimer = this.win.setInterval(() => void this.pollVersion(), VERSION_POLL_MS);
    this.win.addEventListener('resize', () => {
      if (this.resizeTimer !== null) this.win.clearTimeout(this.resizeTimer);
      this.resizeTimer = this.win.setTimeout(() => {
        this.resizeTimer = null;
        this.paginateAndRender();
      }, RESIZE_SETTLE_MS);
    });
    this.requestWakeLock();
    this.doc.addEventListener('visibilitychange', () => {
      if (this.doc.visibilityState === 'visible') this.requestWakeLock();
    });
  }

  stop(): void {
    if (this.versionTimer !== null) this.win.clearInterval(this.versionTimer);
    this.stopTimer();
  }

  private requestWakeLock(): void {
    const nav = this.win.navigator as Navigator & {
      wakeLock?: { request(type: 'screen'): Promise<unknown> };
    };
    nav.wakeLock?.request('screen').catch(() => undefined);
  }

  // ---- requests ----------------------------------------------------------------------------

  private setConnected(ok: boolean): void {
    this.dot.className = ok ? 'dot ok' : 'dot stale';
  }

  // null on a network error; the caller decides what a reply means for the status dot.
  private async request(path: string, body?: Json): Promise<Response | null> {
    try {
      const init: RequestInit = { credentials: 'same-origin', cache: 'no-store' };
      if (body !== undefined) {
        init.method = 'POST';
        init.headers = { 'Content-Type': 'application/json' };
        init.body = JSON.stringify(body);
      }
      return await this.fetchFn(path, init);
    } catch {
      return null;
    }
  }

  private async readJson<T>(res: Response): Promise<T | null> {
    try {
      return (await res.json()) as T;
    } catch {
      return null;
    }
  }

  async loadSurface(): Promise<void> {
    if (this.loading) {
      this.loadAgain = true;
      return;
    }
    this.loading = true;
    const epoch = this.authEpoch;
    try {
      const res = await this.request('/api/surface');
      if (!res) return this.setConnected(false);
      if (res.status === 401) {
        this.setConnected(true);
        // The version poll keeps reloading while nobody is logged in; a PIN screen that is
        // already up keeps the digits being typed.
        if (this.pin.hidden && epoch === this.authEpoch) this.showPin(false);
        return;
      }
      const data = await this.readJson<{ version?: number; surface?: Surface | null }>(res);
      if (!res.ok || !data) return this.setConnected(false);
      this.setConnected(true);
      this.pin.hidden = true;
      this.version = typeof data.version === 'number' ? data.version : this.version;
      this.surface = data.surface ?? null;
      this.texts = applyTexts(this.texts, this.surface?.i18n);
      this.applyPinTexts();
      this.paginateAndRender();
    } finally {
      this.loading = false;
      if (this.loadAgain) {
        this.loadAgain = false;
        void this.loadSurface();
      }
    }
  }

  async pollVersion(): Promise<void> {
    const res = await this.request('/api/version');
    const data = res?.ok ? await this.readJson<{ version?: number }>(res) : null;
    if (!data) return this.setConnected(false);
    this.setConnected(true);
    if (data.version !== this.version) await this.loadSurface();
  }

  async fire(buttonId: string, value?: number, alt?: string): Promise<void> {
    const body: Json = { buttonId };
    if (typeof value === 'number') body.value = value;
    if (alt) body.alt = alt;
    // The surface version the buttons came from: after a plan change the server answers 409
    // instead of running whatever button of the new plan reuses this id.
    if (this.version >= 0) body.version = this.version;
    const res = await this.request('/api/fire', body);
    if (!res) return this.setConnected(false);
    if (res.status === 409) await this.loadSurface();
  }

  private async post(path: string, body: Json): Promise<void> {
    const res = await this.request(path, body);
    if (!res) this.setConnected(false);
  }

  // ---- PIN screen --------------------------------------------------------------------------

  private applyPinTexts(): void {
    this.pinHeading.textContent = '🔒 ' + (this.texts.pinTitle ?? '');
    this.pinHint.textContent = this.texts.pinHint ?? '';
  }

  showPin(wrong: boolean): void {
    this.pin.hidden = false;
    this.pinError.textContent = wrong ? (this.texts.pinWrong ?? '') : '';
    this.pinInput.value = '';
    this.pinInput.focus();
  }

  async submitPin(): Promise<void> {
    const res = await this.request('/api/auth', { pin: this.pinInput.value });
    if (!res) {
      this.setConnected(false);
      return this.showPin(false);
    }
    if (res.ok) {
      this.authEpoch++;
      this.pin.hidden = true;
      await this.loadSurface();
    } else if (res.status === 429) {
      // Too many wrong PINs from this tablet: the server holds every try back for a while, so the
      // operator learns to wait instead of reading "wrong" for a PIN that may be right.
      const seconds = Math.max(1, Number(res.headers.get('Retry-After')) || 1);
      this.showPin(false);
      this.pinError.textContent = (this.texts.pinWait ?? '').replaceAll('{s}', String(seconds));
    } else {
      this.showPin(true);
    }
  }

  // ---- layout ------------------------------------------------------------------------------

  private mount(): void {
    const d = this.doc;
    const body = d.body;
    body.textContent = '';
    const header = h(d, 'header', 'hdr');
    this.title = h(d, 'span', 'title', 'Cuvelo Web Controller');
    this.dot = h(d, 'span', 'dot ok');
    header.append(this.title, this.dot);
    this.main = h(d, 'main', 'main');
    this.tabs = h(d, 'nav', 'tabs');

    this.pin = h(d, 'div', 'layer pin');
    this.pin.hidden = true;
    const box = h(d, 'div', 'pinbox');
    this.pinHeading = h(d, 'h2');
    this.pinHint = h(d, 'p');
    this.pinInput = h(d, 'input', 'pininput');
    this.pinInput.type = 'password';
    this.pinInput.inputMode = 'numeric';
    this.pinInput.pattern = '[0-9]*';
    this.pinInput.maxLength = 4;
    this.pinInput.autocomplete = 'off';
    this.pinInput.name = 'cuvelo-pin';
    this.pinInput.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') void this.submitPin();
    });
    const ok = h(d, 'button', 'btn primary', 'OK');
    ok.addEventListener('click', () => void this.submitPin());
    this.pinError = h(d, 'div', 'pinerr');
    box.append(this.pinHeading, this.pinHint, this.pinInput, ok, this.pinError);
    this.pin.append(box);

    this.sheet = h(d, 'div', 'layer sheet');
    this.sheet.hidden = true;
    const panel = h(d, 'div', 'sheetpanel');
    this.sheetTitle = h(d, 'div', 'sheettitle');
    const play = h(d, 'button', 'btn', '⏯ Play / Pause');
    play.addEventListener('click', () => this.sheetChoice('playpause'));
    const restart = h(d, 'button', 'btn', '🔄 Restart');
    restart.addEventListener('click', () => this.sheetChoice('restart'));
    const close = h(d, 'button', 'btn', '✕');
    close.addEventListener('click', () => this.closeSheet());
    panel.append(this.sheetTitle, play, restart, close);
    this.sheet.append(panel);
    this.sheet.addEventListener('click', (e) => {
      if (e.target === this.sheet) this.closeSheet();
    });

    body.append(header, this.main, this.tabs, this.pin, this.sheet);
  }

  private availableSize(): { w: number; h: number } {
    return {
      w: Math.max(0, this.main.clientWidth - 24),
      h: Math.max(0, this.main.clientHeight - 24),
    };
  }

  paginateAndRender(): void {
    const { w, h: height } = this.availableSize();
    this.views = paginate(this.surface, height, (page, elements) =>
      this.measure(page, elements, w),
    );
    this.render();
  }

  // Lays the whole page out invisibly at the available width and reads each element's box.
  private measure(page: SurfacePage, elements: SurfaceElement[], width: number): MeasuredElement[] {
    const probe = h(this.doc, 'div', 'probe');
    probe.style.width = `${width}px`;
    const grid = this.buildGrid(page, elements, false);
    probe.append(grid);
    this.doc.body.append(probe);
    const base = grid.getBoundingClientRect().top;
    const rects = Array.from(grid.children).map((c) => {
      const r = c.getBoundingClientRect();
      return { top: r.top - base, bottom: r.bottom - base };
    });
    probe.remove();
    return rects;
  }

  render(): void {
    this.stopTimer();
    this.generation++;
    this.main.textContent = '';
    this.tabs.textContent = '';
    this.tallyCells = [];
    this.strips = [];
    if (this.views.length === 0) {
      this.main.append(h(this.doc, 'div', 'waiting', this.texts.waiting));
      return;
    }
    this.title.textContent = this.surface?.planName || 'Cuvelo';
    if (this.active >= this.views.length) this.active = 0;
    this.views.forEach((v, i) => {
      const tab = h(this.doc, 'button', i === this.active ? 'tab active' : 'tab', v.name);
      tab.addEventListener('click', () => {
        this.active = i;
        this.render();
      });
      this.tabs.append(tab);
    });
    const view = this.views[this.active]!;
    if (view.kind === 'mixer') this.renderMixer(view.page);
    else if (view.kind === 'ptz') this.main.append(h(this.doc, 'div', 'waiting', 'PTZ'));
    else this.renderButtons(view);
  }

  private stopTimer(): void {
    if (this.timer !== null) this.win.clearInterval(this.timer);
    this.timer = null;
  }

  // ---- button grid -------------------------------------------------------------------------

  private renderButtons(view: ViewPage): void {
    const grid = this.buildGrid(
      { ...view.page, ...(view.cols ? { cols: view.cols } : {}) },
      view.elements,
      true,
    );
    this.main.append(grid);
    if (this.tallyCells.length > 0) {
      void this.pollTally();
      this.timer = this.win.setInterval(() => void this.pollTally(), TALLY_POLL_MS);
    }
  }

  private buildGrid(page: SurfacePage, elements: SurfaceElement[], live: boolean): HTMLElement {
    const size = SIZES[page.size ?? 'l'] ?? SIZES.l!;
    const grid = h(this.doc, 'div', 'grid');
    grid.style.gridTemplateColumns = page.cols
      ? `repeat(${page.cols}, minmax(0, 1fr))`
      : `repeat(auto-fill, minmax(min(${size.col}px, 100%), 1fr))`;
    grid.style.setProperty('--btn-h', `${size.h}px`);
    grid.style.setProperty('--btn-font', `${size.font}px`);
    grid.style.setProperty('--btn-sub', `${size.sub}px`);
    for (const el of elements) grid.append(this.buildElement(el, live));
    return grid;
  }

  private buildElement(el: SurfaceElement, live: boolean): HTMLElement {
    const d = this.doc;
    switch (el.type) {
      case 'break':
        return h(d, 'div', 'brk');
      case 'caption':
        return h(d, 'div', 'caption', el.label ?? '');
      case 'label':
        return h(d, 'div', 'label', el.label ?? '');
      case 'fader':
        return this.buildFaderRow(el, live);
      default:
        return this.buildButton(el, live);
    }
  }

  private buildButton(el: SurfaceElement, live: boolean): HTMLElement {
    const d = this.doc;
    const b = h(d, 'button', el.wide ? 'fire wide' : 'fire');
    if (el.color) b.style.setProperty('--bg', el.color);
    if (el.textColor) b.style.color = el.textColor;
    if (el.thumb) {
      const img = h(d, 'img', 'thumb');
      img.src = el.thumb;
      img.alt = '';
      img.draggable = false;
      b.append(img);
    }
    b.append(h(d, 'span', 'lbl', el.label ?? ''));
    if (el.sub) b.append(h(d, 'span', 'sub', el.sub));
    b.append(h(d, 'span', 'badge'));
    if (!live) return b;
    const id = el.id ?? '';
    let longTimer: number | null = null;
    let swallow = false;
    const cancel = () => {
      if (longTimer !== null) this.win.clearTimeout(longTimer);
      longTimer = null;
    };
    if (el.alt) {
      b.addEventListener('pointerdown', () => {
        swallow = false;
        cancel();
        longTimer = this.win.setTimeout(() => {
          longTimer = null;
          swallow = true;
          this.openSheet(el);
        }, LONG_PRESS_MS);
      });
      for (const ev of ['pointerup', 'pointerleave', 'pointercancel']) {
        b.addEventListener(ev, cancel);
      }
      b.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        cancel();
        this.openSheet(el);
      });
    }
    b.addEventListener('click', () => {
      if (swallow) {
        swallow = false;
        return;
      }
      b.classList.add('pressed');
      this.win.setTimeout(() => b.classList.remove('pressed'), PRESS_FLASH_MS);
      void this.fire(id);
    });
    if (isTallied(el)) this.tallyCells.push({ el, node: b, last: '' });
    return b;
  }

  private buildFaderRow(el: SurfaceElement, live: boolean): HTMLElement {
    const d = this.doc;
    const row = h(d, 'div', 'faderrow');
    const name = h(d, 'span', 'fname', el.label ?? '');
    const slider = h(d, 'input', 'hslider');
    slider.type = 'range';
    slider.min = '0';
    slider.max = '100';
    slider.value = String(typeof el.value === 'number' ? el.value : 100);
    const val = h(d, 'span', 'fval', slider.value);
    row.append(name, slider, val);
    if (!live) {
      if (el.toggleId) row.append(h(d, 'button', 'btn toggle', this.texts.on));
      return row;
    }
    const id = el.id ?? '';
    const send = new Throttle((v) => void this.fire(id, v), this.now);
    slider.addEventListener('input', () => {
      val.textContent = slider.value;
      send.move(Number(slider.value));
    });
    slider.addEventListener('change', () => send.release(Number(slider.value)));
    if (el.toggleId) {
      const toggleId = el.toggleId;
      let muted = el.on === false;
      const toggle = h(d, 'button', 'btn toggle');
      const show = () => {
        toggle.textContent = muted ? this.texts.off! : this.texts.on!;
        toggle.classList.toggle('muted', muted);
      };
      show();
      toggle.addEventListener('click', () => {
        muted = !muted;
        show();
        void this.fire(toggleId, muted ? 0 : Number(slider.value));
      });
      row.append(toggle);
    }
    return row;
  }

  private openSheet(el: SurfaceElement): void {
    this.sheetId = el.id ?? '';
    this.sheetTitle.textContent = el.sub ? `${el.label ?? ''} — ${el.sub}` : (el.label ?? '');
    this.sheet.hidden = false;
  }

  private closeSheet(): void {
    this.sheet.hidden = true;
  }

  private sheetChoice(alt: string): void {
    this.closeSheet();
    void this.fire(this.sheetId, undefined, alt);
  }

  private async pollTally(): Promise<void> {
    const gen = this.generation;
    const res = await this.request('/api/mixer');
    const snap = res?.ok ? await this.readJson<MixerSnapshot>(res) : null;
    // A reply that lands after the page changed belongs to cells that are gone.
    if (!snap?.ok || gen !== this.generation) return;
    for (const cell of this.tallyCells) this.paintTally(cell, tallyFor(cell.el, snap));
  }

  private paintTally(cell: { node: HTMLElement; last: string }, t: Tally): void {
    const key = `${t.state}|${t.badge}`;
    if (key === cell.last) return;
    cell.last = key;
    const node = cell.node;
    for (const s of ['pgm', 'pvw', 'on', 'ovl']) node.classList.remove(`t-${s}`);
    if (t.state) node.classList.add(`t-${t.state}`);
    node.querySelector('.badge')!.textContent = t.badge;
  }

  // ---- mixer view --------------------------------------------------------------------------

  private renderMixer(page: SurfacePage): void {
    const d = this.doc;
    if (this.mixerShowInputs === null) this.mixerShowInputs = !!page.mixer?.inputs;
    this.mixerPage = page;
    const wrap = h(d, 'div', 'mixer');
    this.transportBox = h(d, 'div', 'transport');
    this.stripsBox = h(d, 'div', 'strips');
    wrap.append(this.transportBox, this.stripsBox);
    this.main.append(wrap);
    const prev = this.mixerSnap;
    this.buildTransport(prev);
    this.buildStripViews(prev);
    const every = prev?.sampling && prev.sampling > 0 ? prev.sampling : DEFAULT_SAMPLING_MS;
    void this.pollMixer();
    this.timer = this.win.setInterval(() => void this.pollMixer(), every);
  }

  private async pollMixer(): Promise<void> {
    const gen = this.generation;
    const page = this.mixerPage;
    if (!page) return;
    const res = await this.request(allBuses(page) ? '/api/mixer?all=1' : '/api/mixer');
    const snap = res?.ok ? await this.readJson<MixerSnapshot>(res) : null;
    if (!snap) return this.setConnected(false);
    this.setConnected(true);
    if (gen !== this.generation) return;
    const rebuild = needsRebuild(this.mixerSnap, snap) || this.strips.length === 0;
    this.mixerSnap = snap;
    if (rebuild) this.buildStripViews(snap);
    const shape = transportShape(snap);
    if (shape !== this.transportShape) this.buildTransport(snap);
    else {
      this.updateSelectors(snap);
      this.updateLamps(snap);
    }
    this.applyMixer(snap);
  }

  private buildTransport(snap: MixerSnapshot | null): void {
    const box = this.transportBox;
    if (!box) return;
    const d = this.doc;
    // Keep a selector the operator is using: rebuilding it would close its list.
    if (box.contains(d.activeElement) && d.activeElement?.tagName === 'SELECT') {
      this.updateSelectors(snap);
      this.updateLamps(snap);
      return;
    }
    this.transportShape = transportShape(snap);
    box.textContent = '';
    for (const t of TRANSPORT) {
      const b = h(d, 'button', 'btn tbtn');
      b.dataset.flag = t.flag;
      b.append(h(d, 'span', 'lamp'), h(d, 'span', '', t.label));
      b.addEventListener('click', () => {
        const lit = !!this.mixerSnap?.transport?.[t.flag];
        void this.post('/api/mixer/fn', { fn: lit ? t.off : t.on, params: {} });
      });
      box.append(b);
    }
    const inputs = h(d, 'button', 'btn tbtn', 'INPUTS');
    inputs.classList.toggle('active', !!this.mixerShowInputs);
    inputs.addEventListener('click', () => {
      this.mixerShowInputs = !this.mixerShowInputs;
      inputs.classList.toggle('active', this.mixerShowInputs);
      this.buildStripViews(this.mixerSnap);
      if (this.mixerSnap) this.applyMixer(this.mixerSnap);
    });
    box.append(inputs, h(d, 'span', 'sep'));
    for (const out of snap?.outputs ?? []) box.append(this.buildSelector(out, snap!));
    this.updateLamps(snap);
  }

  private updateLamps(snap: MixerSnapshot | null): void {
    this.transportBox?.querySelectorAll<HTMLElement>('[data-flag]').forEach((b) => {
      b.classList.toggle(
        'lit',
        !!snap?.transport?.[b.dataset.flag as keyof MixerSnapshot['transport']],
      );
    });
  }

  private buildSelector(
    out: NonNullable<MixerSnapshot['outputs']>[number],
    snap: MixerSnapshot,
  ): HTMLElement {
    const d = this.doc;
    const label = h(d, 'label', 'outsel');
    label.append(h(d, 'span', '', outputLabel(out)));
    const sel = h(d, 'select');
    sel.dataset.type = out.type;
    sel.dataset.number = String(out.number);
    for (const f of FIXED_SOURCES) sel.append(new Option(f, f));
    const mix = h(d, 'optgroup');
    mix.label = 'Mix';
    for (let i = 1; i <= MIX_COUNT; i++) mix.append(new Option(`Mix ${i}`, `mix:${i}`));
    const inp = h(d, 'optgroup');
    inp.label = 'Inputs';
    for (const s of snap.sources ?? []) {
      inp.append(new Option(`${s.number} · ${s.title ?? ''}`, `input:${s.number}`));
    }
    sel.append(mix, inp);
    const fn = outputFunction(out);
    if (!fn) {
      sel.disabled = true;
      sel.title = 'Output 1 = Program (read-only)';
    }
    const option = sourceOption(out.source, snap.sources ?? []);
    if (option) sel.value = option;
    sel.addEventListener('change', () => {
      if (fn) void this.post('/api/mixer/fn', { fn, params: optionParams(sel.value) });
    });
    label.append(sel);
    return label;
  }

  private updateSelectors(snap: MixerSnapshot | null): void {
    for (const sel of Array.from(this.transportBox?.querySelectorAll('select') ?? [])) {
      if (sel === this.doc.activeElement) continue;
      const out = (snap?.outputs ?? []).find(
        (o) => o.type === sel.dataset.type && String(o.number) === sel.dataset.number,
      );
      const option = out ? sourceOption(out.source, snap?.sources ?? []) : null;
      if (option) sel.value = option;
    }
  }

  private buildStripViews(snap: MixerSnapshot | null): void {
    const box = this.stripsBox;
    const page = this.mixerPage;
    if (!box || !page) return;
    box.textContent = '';
    this.strips = buildStrips(snap, page, !!this.mixerShowInputs).map((def) =>
      this.buildStrip(def),
    );
    for (const s of this.strips) box.append(s.root);
  }

  private buildStrip(def: StripDef): StripView {
    const d = this.doc;
    const root = h(d, 'div', `strip k-${def.kind}${def.dim ? ' dim' : ''}`);
    root.dataset.id = def.id;
    const meterBox = h(d, 'div', 'meters');
    const meters = [0, 1].map(() => {
      const m = h(d, 'div', 'meter');
      const bar = h(d, 'div', 'bar');
      const peak = h(d, 'div', 'peak');
      m.append(bar, peak);
      meterBox.append(m);
      return { bar, peak, hold: new PeakHold() };
    });
    const fader = h(d, 'input', 'vslider');
    fader.type = 'range';
    fader.min = '0';
    fader.max = '100';
    fader.value = '100';
    const body = h(d, 'div', 'stripbody');
    body.append(meterBox, fader);
    const value = h(d, 'div', 'sval', '100');
    const mute = h(d, 'button', 'btn mute', this.texts.on);
    root.append(h(d, 'div', 'sname', def.name), h(d, 'div', 'ssub', def.sub), body, value, mute);
    const view: StripView = {
      def,
      root,
      fader,
      value,
      mute,
      meters,
      muted: false,
      holding: false,
      ignoreUntil: 0,
    };
    const sendVolume = (v: number) => {
      if (def.kind === 'group') void this.fire(def.faderId ?? '', v);
      else void this.post('/api/mixer/set', { target: def.id, volume: v });
    };
    const send = new Throttle(sendVolume, this.now);
    fader.addEventListener('pointerdown', () => {
      view.holding = true;
    });
    fader.addEventListener('input', () => {
      value.textContent = fader.value;
      send.move(Number(fader.value));
    });
    fader.addEventListener('change', () => {
      view.holding = false;
      view.ignoreUntil = this.now() + FADER_SETTLE_MS;
      send.release(Number(fader.value));
    });
    for (const ev of ['pointerup', 'pointercancel']) {
      fader.addEventListener(ev, () => {
        if (view.holding) {
          view.holding = false;
          view.ignoreUntil = this.now() + FADER_SETTLE_MS;
        }
      });
    }
    mute.addEventListener('click', () => {
      view.muted = !view.muted;
      this.showMute(view);
      if (def.kind === 'group') {
        if (def.toggleId) void this.fire(def.toggleId, view.muted ? 0 : Number(fader.value));
      } else {
        void this.post('/api/mixer/set', { target: def.id, muted: view.muted });
      }
    });
    return view;
  }

  private showMute(view: StripView): void {
    view.mute.textContent = view.muted ? this.texts.off! : this.texts.on!;
    view.mute.classList.toggle('muted', view.muted);
  }

  private applyMixer(snap: MixerSnapshot): void {
    const now = this.now();
    for (const s of this.strips) {
      const v = valuesFor(s.def, snap);
      if (!v) continue;
      if (!s.holding && now >= s.ignoreUntil) {
        s.fader.value = String(Math.round(v.volume));
        s.value.textContent = s.fader.value;
      }
      if (s.muted !== v.muted) {
        s.muted = v.muted;
        this.showMute(s);
      }
      [v.m1, v.m2].forEach((level, i) => {
        const m = s.meters[i]!;
        const pct = meterPercent(level);
        m.bar.style.height = `${pct}%`;
        const held = m.hold.update(pct, now);
        m.peak.style.bottom = `${held}%`;
        m.peak.hidden = held <= 0;
        m.peak.classList.toggle('hot', held >= 95);
      });
    }
  }
}
