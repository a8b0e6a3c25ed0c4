// "Show Overlays": which input each of the 8 overlay channels shows during auto-playback.
import { groupOverlayInputs } from '../../catalog/inputKinds';
import { useShowLocked } from '../../plan/useShowLock';
import { useI18n } from '../../i18n/I18n';
import type { PlanHeader } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import { FireButton } from '../../ui/FireButton';
import { showOverlayChannels } from '../../plan/showOverlays';
import {
  canToggleActive,
  nextMode,
  overlayInputOption,
  withChannelChange,
  type ChannelPatch,
} from './overlayRules';

export interface OverlayPopoverProps {
  header: PlanHeader;
  inputs: readonly VmixInput[];
  onUpdateHeader: (header: PlanHeader) => void;
  /** ⚡: toggles channel n with its input in vMix now. */
  onToggle: (channel: number, inputKey: string) => void;
}

export function OverlayPopover({ header, inputs, onUpdateHeader, onToggle }: OverlayPopoverProps) {
  const { t } = useI18n();
  const channels = showOverlayChannels(header);
  const groups = groupOverlayInputs(inputs);
  const known = new Set(inputs.map((input) => input.key));
  // Under the show lock the channels fire (⚡); what they hold (kept in the plan) stays.
  const locked = useShowLocked();
  const change = (n: number, patch: ChannelPatch) => {
    if (!locked) onUpdateHeader(withChannelChange(header, n, patch));
  };

  return (
    <div className="st-popover st-overlays" role="dialog" data-testid="overlay-popover">
      <h3 className="st-title">{t('overlay.title')}</h3>
      <div className="st-channels">
        {channels.map((channel) => {
          const n = channel.channel;
          const key = channel.inputKey ?? '';
          const noCue = channel.mode === 'no_cue';
          return (
            <div
              className="st-channel"
              key={n}
              data-testid={`overlay-channel-${n}`}
              data-active={channel.active}
            >
              <span className="st-channel-number">{n}</span>
              <select
                className="st-select"
                data-testid={`overlay-input-${n}`}
                disabled={locked}
                value={key}
                onChange={(e) => change(n, { inputKey: e.target.value })}
              >
                <option value="">{t('overlay.selectInput')}</option>
                {key && !known.has(key) ? (
                  <option value={key}>{t('overlay.missingInput', { input: key })}</option>
                ) : null}
                {groups.map((group) => (
                  <optgroup key={group.kind} label={t(`transport.inputs.${group.kind}`)}>
                    {group.inputs.map((input) => (
                      <option key={input.key} value={input.key}>
                        {overlayInputOption(input)}
                      </option>
                    ))}
                  </optgroup>
                ))}
              </select>
              <button
                type="button"
                className={`st-small st-onoff${channel.active ? ' on' : ''}`}
                data-testid={`overlay-active-${n}`}
                aria-pressed={channel.active}
                title={t('overlay.activeTooltip')}
                disabled={locked || !canToggleActive(channel)}
                onClick={() => change(n, { active: !channel.active })}
              >
                {channel.active ? t('overlay.on') : t('overlay.off')}
              </button>
              <FireButton
                className="st-small st-fire"
                data-testid={`overlay-fire-${n}`}
                title={t('overlay.toggleTooltip', { number: n })}
                disabled={!key}
                onClick={() => onToggle(n, key)}
              >
                ⚡
              </FireButton>
              <button
                type="button"
                className={`st-small st-mode${noCue ? ' no-cue' : ''}`}
                data-testid={`overlay-mode-${n}`}
                data-mode={noCue ? 'no_cue' : 'always'}
                disabled={locked}
                title={noCue ? t('overlay.modeNoCueTooltip') : t('overlay.modeAlwaysTooltip')}
                onClick={() => change(n, { mode: nextMode(channel.mode) })}
              >
                {noCue ? '⏸cue' : '∞'}
              </button>
            </div>
          );
        })}
      </div>
      <p className="st-hint">{t('overlay.hint')}</p>
    </div>
  );
}
