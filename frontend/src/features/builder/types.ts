// What the cue editor hands the command builder, and what the builder hands back.
import type { Config } from '../../model/config';
import type { CueItem, VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import type { Services } from '../../ui/services';

export interface CommandBuilderProps {
  /** The cue being edited: its `beitrag`, `zeit`, `live_grafik` and command count are shown. */
  cue: CueItem;
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  /** The effective configuration (settings with the plan's overrides). */
  config: Config;
  mock: { main: boolean; ads: boolean };
  /** One command, or the seven of a transport group, to append to the cue. */
  onCommandCreate: (created: VmixCommand | VmixCommand[]) => void;
  onClose: () => void;
}

/** What the builder's two tabs work with. */
export interface BuilderEnv extends CommandBuilderProps {
  notify: Services['notify'];
  ensureThumbnail: (input: VmixInput, isAds: boolean) => Promise<string | undefined>;
  /** Milliseconds since the epoch, for ids and `created`. */
  now: () => number;
}
