import type { CueItem, Plan } from '../../model/plan';
import { planNameFromPath } from '../../plan/fileNames';

export interface AppendResult {
  plan: Plan;
  /** Ids the appended cues carry now. */
  ids: string[];
  moduleName: string;
}

/** The module's name: its plan name, else its file name without the plan ending. */
export function moduleNameOf(module: Plan, path: string): string {
  return module.name.trim() !== '' ? module.name : planNameFromPath(path);
}

/**
 * Adds a module's cues after the current ones. Every appended cue gets a fresh
 * id "append_<ms>_<k>" (k from 0, skipping ids the plan already has) and
 * remembers its module; then all cues are numbered 1..n. Without an open plan
 * the module itself (name, description, header) becomes the plan.
 */
export function appendModule(
  current: Plan | null,
  module: Plan,
  moduleName: string,
  nowMs: number,
): AppendResult {
  const base: Plan = current ?? {
    name: module.name || moduleName,
    description: module.description,
    header: module.header,
    cues: [],
  };
  const taken = new Set(base.cues.map((c) => c.id));
  const ids: string[] = [];
  let k = 0;
  const appended: CueItem[] = module.cues.map((cue) => {
    let id = `append_${nowMs}_${k++}`;
    while (taken.has(id)) id = `append_${nowMs}_${k++}`;
    taken.add(id);
    ids.push(id);
    return { ...cue, id, _appendSource: moduleName };
  });
  const cues = [...base.cues, ...appended].map((cue, i) => ({ ...cue, pos: i + 1 }));
  return { plan: { ...base, cues }, ids, moduleName };
}
