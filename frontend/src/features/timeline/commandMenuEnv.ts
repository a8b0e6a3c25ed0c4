import type { Config } from '../../model/config';
import type { VmixInput } from '../../model/vmix';
import type { VmixApiService } from '../../vmix/VmixApiService';

/** What the menu reads from the view around it. */
export interface CommandMenuEnv {
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  mainService: VmixApiService | undefined;
  mainMock: boolean;
  /** Auto-playback is playing: list scans must not switch items on air. */
  playing: boolean;
  /** The effective configuration (settings with the plan's overrides). */
  config: Config;
  /** Measured item durations (item index → ms) for the plan header's `videoListDurations`. */
  onSaveListDurations: (inputKey: string, durations: Record<number, number>) => void;
  /** The preview image of an input without one of its own (cache, thumbnail server). */
  ensureThumbnail?: (input: VmixInput, isAds: boolean) => Promise<string | undefined>;
}
