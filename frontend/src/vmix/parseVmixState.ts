// Reads vMix's state document (GET /api) into the record the views work with.
// vMix writes flags as "True"/"False"; numbers may carry a decimal fraction
// (volume="37.5") or, written as .NET writes a tiny float, an exponent ("1.229964E-05"); only
// the integer part is kept.

import { fileName } from '../ui/paths';
import type {
  VmixInput,
  VmixListItem,
  VmixOutput,
  VmixOverlay,
  VmixReplayState,
  VmixState,
  VmixTextField,
} from '../model/vmix';

/** Channels of the pre-`<overlays>` form, `<overlay1>` … `<overlay16>`. */
const kLegacyOverlayChannels = 16;

function childElements(parent: Element, name: string): Element[] {
  return Array.from(parent.children).filter((el) => el.tagName === name);
}

function firstElement(doc: Document, name: string): Element | undefined {
  return doc.getElementsByTagName(name)[0];
}

/** Text of the first element of that name; the fallback when it is missing or empty. */
function firstText(doc: Document, name: string, fallback: string): string {
  return firstElement(doc, name)?.textContent || fallback;
}

function firstFlag(doc: Document, name: string): boolean {
  return firstElement(doc, name)?.textContent === 'True';
}

function intAttr(el: Element, name: string, fallback: number): number {
  const text = el.getAttribute(name) ?? '';
  // The whole number first: parseInt alone reads "1.229964E-05" as 1.
  const whole = text.trim() === '' ? NaN : Number(text);
  const value = Number.isFinite(whole) ? Math.trunc(whole) : parseInt(text, 10);
  // `+ 0` turns the -0 of "-0.4" into 0.
  return Number.isNaN(value) ? fallback : value + 0;
}

function flagAttr(el: Element, name: string): boolean {
  return el.getAttribute(name) === 'True';
}

function readItems(inputEl: Element): VmixListItem[] {
  const items: VmixListItem[] = [];
  for (const list of childElements(inputEl, 'list')) {
    for (const itemEl of childElements(list, 'item')) {
      const source = itemEl.textContent ?? '';
      items.push({
        index: items.length + 1,
        source,
        name: fileName(source),
        // Exact case: the backend reader accepts "True" as well, this one does not.
        selected: itemEl.getAttribute('selected') === 'true',
      });
    }
  }
  return items;
}

/** The text fields of a title input; a field without a name cannot be set and is left out. */
function readTextFields(inputEl: Element): VmixTextField[] {
  const fields: VmixTextField[] = [];
  for (const textEl of childElements(inputEl, 'text')) {
    const name = textEl.getAttribute('name') ?? '';
    if (!name) continue;
    fields.push({
      index: intAttr(textEl, 'index', fields.length),
      name,
      value: textEl.textContent ?? '',
    });
  }
  return fields;
}

function readInput(el: Element, n: number, serializer: XMLSerializer): VmixInput {
  const textFields = readTextFields(el);
  return {
    key: el.getAttribute('key') || `input_${n}`,
    number: intAttr(el, 'number', n + 1),
    type: el.getAttribute('type') || 'Unknown',
    title: el.getAttribute('title') || el.textContent?.trim() || `Input ${n + 1}`,
    shortTitle: el.getAttribute('shortTitle') ?? '',
    state: el.getAttribute('state') || 'Unknown',
    position: intAttr(el, 'position', 0),
    duration: intAttr(el, 'duration', 0),
    muted: flagAttr(el, 'muted'),
    solo: flagAttr(el, 'solo'),
    loop: flagAttr(el, 'loop'),
    volume: intAttr(el, 'volume', 100),
    balance: intAttr(el, 'balance', 0),
    selectedIndex: intAttr(el, 'selectedIndex', 0),
    isActive: false,
    isPreview: false,
    items: readItems(el),
    // Only titles have text fields; every other input goes without the key.
    ...(textFields.length > 0 ? { textFields } : {}),
    _rawXml: serializer.serializeToString(el),
  };
}

function readOverlays(doc: Document): VmixOverlay[] {
  const overlaysEl = firstElement(doc, 'overlays');
  if (overlaysEl) {
    const overlays: VmixOverlay[] = [];
    for (const el of childElements(overlaysEl, 'overlay')) {
      const number = intAttr(el, 'number', 0);
      if (number === 0) continue;
      const input = el.textContent?.trim() ?? '';
      overlays.push({ number, input, active: input !== '' });
    }
    return overlays.sort((a, b) => a.number - b.number);
  }
  const overlays: VmixOverlay[] = [];
  for (let channel = 1; channel <= kLegacyOverlayChannels; channel++) {
    const el = firstElement(doc, `overlay${channel}`);
    if (!el) continue;
    const input = el.textContent?.trim() ?? '';
    overlays.push({ number: channel, input, active: input !== '' });
  }
  return overlays;
}

function readOutputs(doc: Document): VmixOutput[] {
  const outputsEl = firstElement(doc, 'outputs');
  if (!outputsEl) return [];
  return childElements(outputsEl, 'output').map((el) => {
    const inputNumber = parseInt(el.getAttribute('inputNumber') ?? '', 10);
    return {
      type: el.getAttribute('type') || 'output',
      number: intAttr(el, 'number', 0),
      source: el.getAttribute('source') ?? '',
      inputNumber: Number.isNaN(inputNumber) ? null : inputNumber,
      ndi: flagAttr(el, 'ndi'),
      omt: flagAttr(el, 'omt'),
      srt: flagAttr(el, 'srt'),
    };
  });
}

/** Replay cameras by edition: 4K has 4, Pro 8; other editions have no replay. */
function replayCameras(edition: string): number {
  const lower = edition.toLowerCase();
  if (lower === '4k') return 4;
  if (lower === 'pro' || lower === '4k pro') return 8;
  return 0;
}

function readReplay(edition: string, inputEls: Element[]): VmixReplayState {
  const camCount = replayCameras(edition);
  const idle = { active: false, recording: false, camCount, cameraA: 0, events: 0 };
  if (camCount === 0) return idle;
  for (const el of inputEls) {
    if (el.getAttribute('type')?.toLowerCase() !== 'replay') continue;
    const replayEl = childElements(el, 'replay')[0];
    if (!replayEl) continue;
    return {
      active: true,
      recording: flagAttr(replayEl, 'recording'),
      camCount,
      cameraA: intAttr(replayEl, 'cameraA', 0),
      events: intAttr(replayEl, 'events', 0),
    };
  }
  return idle;
}

/**
 * Parses the state document. Throws "Invalid XML from vMix API" for text that
 * is not XML and "No vmix element found in XML" for a document without `vmix`.
 */
export function parseVmixState(xmlText: string): VmixState {
  const doc = new DOMParser().parseFromString(xmlText, 'text/xml');
  // Browsers report a parse error as a <parsererror> element, at the root or
  // inside the part that was read.
  if (doc.getElementsByTagName('parsererror').length > 0) {
    throw new Error('Invalid XML from vMix API');
  }
  if (!firstElement(doc, 'vmix')) {
    throw new Error('No vmix element found in XML');
  }

  const edition = firstText(doc, 'edition', 'Unknown');
  const active = firstText(doc, 'active', '1');
  const preview = firstText(doc, 'preview', '1');

  const inputsEl = firstElement(doc, 'inputs');
  const inputEls = inputsEl ? childElements(inputsEl, 'input') : [];
  const serializer = new XMLSerializer();
  const inputs = inputEls.map((el, n) => {
    const input = readInput(el, n, serializer);
    input.isActive = String(input.number) === active;
    input.isPreview = String(input.number) === preview;
    return input;
  });

  const masterEl = firstElement(doc, 'master');
  return {
    version: firstText(doc, 'version', 'Unknown'),
    edition,
    active,
    preview,
    recording: firstFlag(doc, 'recording'),
    streaming: firstFlag(doc, 'streaming'),
    external: firstFlag(doc, 'external'),
    multiCorder: firstFlag(doc, 'multiCorder'),
    fadeToBlack: firstFlag(doc, 'fadeToBlack'),
    inputs,
    overlays: readOverlays(doc),
    outputs: readOutputs(doc),
    audio: {
      master: masterEl
        ? { volume: intAttr(masterEl, 'volume', 100), muted: flagAttr(masterEl, 'muted') }
        : null,
    },
    replay: readReplay(edition, inputEls),
  };
}
