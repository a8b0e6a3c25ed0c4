import { useI18n } from '../../i18n/I18n';
import type { VmixInput, VmixState } from '../../model/vmix';
import { tallyMarks } from './connection';
import type { LayoutMode } from './MainView';

/** Beside the plan: the main vMix instance's inputs (layout split) or the PTZ area (layout ptz). */
export function SidePanel({
  layout,
  inputs,
  connected,
  mock,
  state,
}: {
  layout: LayoutMode;
  inputs: VmixInput[];
  connected: boolean;
  mock: boolean;
  state: VmixState | null;
}) {
  const { t } = useI18n();
  if (layout === 'ptz') {
    return (
      <aside className="side-panel" data-testid="side-panel-ptz">
        <h2 className="side-title">{t('layoutUI.ptz')}</h2>
        <p className="hint">{t('app.ptzPanelEmpty')}</p>
      </aside>
    );
  }
  const { program: active, preview } = tallyMarks(state, connected, mock);
  return (
    <aside className="side-panel" data-testid="side-panel-vmix">
      <h2 className="side-title">
        {t('app.vmixInputs')}
        <span className={`status-pill ${mock ? 'mock' : connected ? 'on' : 'off'}`}>
          {mock ? t('mock.mockBadge') : connected ? t('app.connected') : t('app.disconnected')}
        </span>
      </h2>
      {state && !mock ? (
        <p className="hint">
          vMix {state.version} · {state.edition}
        </p>
      ) : null}
      {inputs.length === 0 ? (
        <p className="hint">{t('app.noInputs')}</p>
      ) : (
        <ol className="input-list" data-testid="input-list">
          {inputs.map((input) => {
            const tally =
              String(input.number) === active
                ? 'program'
                : String(input.number) === preview
                  ? 'preview'
                  : '';
            return (
              <li key={input.key} className={`input-row ${tally}`}>
                <span className="input-num">{input.number}</span>
                <span className="input-title" title={input.title}>
                  {input.title}
                </span>
                <span className="input-type">{input.type}</span>
              </li>
            );
          })}
        </ol>
      )}
    </aside>
  );
}
