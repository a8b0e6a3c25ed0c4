// What the instant replay panel keeps and reads: the presets of look-back times, the operator's
// camera names from local storage, and the keys that fire a replay without the mouse.
import { isInDialog, isTypingTarget } from '../../ui/keyTargets';

export const PRESET_KEY = 'replay_active_preset';
export const CAM_NAMES_KEY = 'replay_cam_names';

/** Look-back times in seconds; the keys "," "." "/" take the first, second and third. */
export const REPLAY_PRESETS = [
  { key: 'replay.presetStandard', seconds: [5, 10, 20] },
  { key: 'replay.presetLong', seconds: [10, 20, 30] },
  { key: 'replay.presetQuick', seconds: [3, 5, 10] },
] as const;

export type PresetIndex = 0 | 1 | 2;

const pageStorage = (): Storage | undefined => {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
};

/** The stored preset, 0 when none (or something else) is stored. */
export function readPreset(storage: Storage | undefined = pageStorage()): PresetIndex {
  try {
    const value = Number(storage?.getItem(PRESET_KEY));
    return value === 1 || value === 2 ? value : 0;
  } catch {
    return 0;
  }
}

export function writePreset(index: PresetIndex, storage: Storage | undefined = pageStorage()) {
  try {
    storage?.setItem(PRESET_KEY, String(index));
  } catch {
    // Storage unavailable: the choice lasts until the page reloads.
  }
}

/** The operator's camera names (index 0 = camera 1); anything but a list of texts is none. */
export function readCameraNames(storage: Storage | undefined = pageStorage()): string[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(CAM_NAMES_KEY) ?? '[]');
    return Array.isArray(parsed)
      ? parsed.map((name) => (typeof name === 'string' ? name : ''))
      : [];
  } catch {
    return [];
  }
}

/** Four columns for the 8 cameras of vMix Pro, two for the 4 of vMix 4K. */
export function gridColumns(cameraCount: number): 2 | 4 {
  return cameraCount > 4 ? 4 : 2;
}

export type ReplayKey = { kind: 'replay'; slot: 0 | 1 | 2 } | { kind: 'stop' };

const SLOT_KEYS: Record<string, 0 | 1 | 2> = { ',': 0, '.': 1, '/': 2 };

/**
 * The replay key of a key press, or null. Keys typed into a text field or a selector, or meant
 * for an open dialog, are never taken; nor are presses with Ctrl, Alt or Cmd, nor the repeats of
 * a held key (each would start the replay again once the last one ended).
 */
export function replayKeyFor(e: KeyboardEvent): ReplayKey | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.repeat) return null;
  const focus = document.activeElement;
  for (const target of [e.target, focus]) {
    if (isTypingTarget(target) || isInDialog(target)) return null;
  }
  if (e.key === 'Escape') return { kind: 'stop' };
  const slot = SLOT_KEYS[e.key];
  return slot === undefined ? null : { kind: 'replay', slot };
}
