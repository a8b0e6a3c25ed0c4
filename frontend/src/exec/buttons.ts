import type { CueItem, TextLink } from '../model/plan';
import type { VmixInput } from '../model/vmix';
import type { ExecCommand } from './executor';

const LEGACY_FUNCTIONS: Record<string, string> = { CUT: 'Cut', FADE: 'Fade', WIPE: 'Wipe' };

/** Inputs of the second vMix instance are named with this prefix before their key or number. */
const ADS_PREFIX = 'ads_';

/** The input behind a cue's legacy button, and whether it is one of the ads instance. */
export interface LegacyButton {
  command: ExecCommand;
  input: VmixInput;
  onAds: boolean;
}

/**
 * The legacy button of a cue (`vmix_effect` + `vmix_input`): CUT, FADE and WIPE take their
 * transition, any other effect puts the input into preview. The input is found by key, number as
 * text or title among the inputs of the instance it names — main, unless it carries the ads
 * prefix — so the same number on the other instance is never taken for it. null when the input
 * is not known there.
 */
export function legacyButton(
  cue: Pick<CueItem, 'id' | 'vmix_effect' | 'vmix_input'>,
  main: readonly VmixInput[],
  ads: readonly VmixInput[],
): LegacyButton | null {
  if (!cue.vmix_effect || !cue.vmix_input) return null;
  const onAds = cue.vmix_input.startsWith(ADS_PREFIX);
  const wanted = onAds ? cue.vmix_input.slice(ADS_PREFIX.length) : cue.vmix_input;
  const input = (onAds ? ads : main).find(
    (i) => i.key === wanted || String(i.number) === wanted || i.title === wanted,
  );
  if (!input) return null;
  const fn = LEGACY_FUNCTIONS[cue.vmix_effect.toUpperCase()] ?? 'PreviewInput';
  const command: ExecCommand = {
    id: `legacy_${cue.id}`,
    name: cue.vmix_effect,
    vmixCommand: fn,
    vmixInput: input.key || String(input.number),
    params: {},
    apiCall: `Function=${fn}&Input=${input.number}`,
  };
  return { command, input, onAds };
}

/** A text link puts its input into preview. */
export function textLinkCommand(link: TextLink): ExecCommand {
  return {
    id: link.id,
    name: `Text Link: ${link.text}`,
    vmixCommand: 'PreviewInput',
    vmixInput: String(link.inputNumber),
    vmixInputData: link.inputData,
    params: {},
    category: 'textlink',
    apiCall: `Function=PreviewInput&Input=${link.inputNumber}`,
  };
}
