// What the end-to-end tests read from vmix-sim and the plan records they build from its inputs.
import type { Page } from '@playwright/test';
import type { VmixSim } from './fixtures';

export interface SimInput {
  key: string;
  number: number;
  title: string;
  type: string;
  duration: string;
}

export interface SimState {
  active: number;
  preview: number;
  inputs: SimInput[];
}

export async function simState(sim: VmixSim): Promise<SimState> {
  const res = await fetch(`${sim.origin}/sim/state`, { signal: AbortSignal.timeout(5000) });
  return (await res.json()) as SimState;
}

export function byTitle(state: Pick<SimState, 'inputs'>, title: string): SimInput {
  const found = state.inputs.find((input) => input.title === title);
  if (!found) throw new Error(`vmix-sim has no input "${title}"`);
  return found;
}

/** A cue's text fields, all empty: a test spreads it and sets what it is about. */
export const emptyCue = {
  zeit: '',
  zeit_bis: '',
  beitrag: '',
  sendeort: '',
  velmar_tv: '',
  vmix_effect: '',
  vmix_input: '',
  notes: '',
  technical_notes: '',
};

/** A request vmix-sim logged: its path and query as sent, its arrival, the function if any. */
export interface SimRequest {
  method: string;
  path: string;
  timeUs: number;
  function?: string;
}

/**
 * What vmix-sim logged, oldest first, without the `SnapshotInput` stills of the program's own
 * thumbnail server, which runs on its own schedule, not the plan's.
 */
export async function simRequests(sim: VmixSim): Promise<SimRequest[]> {
  const res = await fetch(`${sim.origin}/sim/requests`, { signal: AbortSignal.timeout(5000) });
  return ((await res.json()) as SimRequest[]).filter((r) => r.function !== 'SnapshotInput');
}

export const clearSimRequests = (sim: VmixSim) =>
  fetch(`${sim.origin}/sim/requests`, { method: 'DELETE', signal: AbortSignal.timeout(5000) });

/** A 16:9 picture for a command that has one. */
export const THUMBNAIL =
  'data:image/svg+xml;base64,' +
  Buffer.from(
    '<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90">' +
      '<rect width="160" height="90" fill="#2a6"/><circle cx="80" cy="45" r="28" fill="#fd3"/></svg>',
  ).toString('base64');

/** A stored command that runs `fn` on the input. */
export function vmixCommand(id: string, fn: string, input: SimInput) {
  return {
    id,
    name: `${fn}: ${input.title}`,
    vmixCommand: fn,
    vmixInput: input.key,
    inputKey: input.key,
    inputTitle: input.title,
    params: {},
    description: '',
    category: 'transition',
    apiCall: `Function=${fn}&Input=${input.key}`,
    created: '',
  };
}

/**
 * Drops an input on cue `cueId`'s Segment cell as the input browser does: its drag data (the
 * input's key, number, title and type, and whatever `extra` adds) built in the page.
 */
export async function dropInput(
  page: Page,
  cueId: string,
  input: SimInput,
  extra: Record<string, unknown> = {},
): Promise<void> {
  const dropped = {
    key: input.key,
    number: input.number,
    title: input.title,
    type: input.type,
    ...extra,
  };
  await page
    .locator(`[data-testid="cue-row"][data-cue-id="${cueId}"]`)
    .getByTestId('segment-cell')
    .evaluate((cell, json) => {
      const data = new DataTransfer();
      for (const type of ['text/plain', 'vmixInput', 'application/json']) data.setData(type, json);
      for (const kind of ['dragenter', 'dragover', 'drop'])
        cell.dispatchEvent(
          new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }),
        );
    }, JSON.stringify(dropped));
}
