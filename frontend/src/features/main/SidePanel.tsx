import { useI18n } from '../../i18n/I18n';
import type { VmixInput, VmixState } from '../../model/vmix';
import { useHasTally, useTally, type TallyStore } from '../../vmix/tallyStore';
import { LINK_STATUS_VIEW, linkStatus, panelTally } from '../../link/connection';
import type { LayoutMode } from '../../plan/planStore';

interface MarkSources {
  tally: TallyStore;
  feedHeard: boolean;
  state: VmixState | null;
  connected: boolean;
  mock: boolean;
  tallyLost: boolean;
}

/** One input, marked from the tally store by its own number, as a timeline button is. */
function InputRow({ input, marks }: { input: VmixInput; marks: MarkSources }) {
  const feed = useTally(marks.tally, input.number);
  const tally = panelTally(
    input.number,
    { heard: marks.feedHeard, state: feed },
    marks.state,
    marks.connected,
    marks.mock,
    marks.tallyLost,
  );
  return (
    <li className={`input-row ${tally}`}>
      <span className="input-num">{input.number}</span>
      <span className="input-title" title={input.title}>
        {input.title}
      </span>
      <span className="input-type">{input.type}</span>
    </li>
  );
}

/** Beside the plan: the main vMix instance's inputs (layout split) or the PTZ area (layout ptz). */
export function SidePanel({
  layout,
  inputs,
  connected,
  mock,
  state,
  tally,
  tallyLost = false,
}: {
  layout: LayoutMode;
  inputs: VmixInput[];
  connected: boolean;
  mock: boolean;
  /** The activity feed lost vMix while HTTP may still answer: no marks, and the pill says so. */
  tallyLost?: boolean;
  state: VmixState | null;
  /** Program and preview from the activity feed, the store the timeline's buttons read. */
  tally: TallyStore;
}) {
  const { t } = useI18n();
  const feedHeard = useHasTally(tally);
  if (layout === 'ptz') {
    return (
      <aside className="side-panel" data-testid="side-panel-ptz">
        <h2 className="side-title">{t('layoutUI.ptz')}</h2>
        <p className="hint">{t('app.ptzPanelEmpty')}</p>
      </aside>
    );
  }
  const marks: MarkSources = { tally, feedHeard, state, connected, mock, tallyLost };
  const status = LINK_STATUS_VIEW[linkStatus(connected, mock, tallyLost)];
  return (
    <aside className="side-panel" data-testid="side-panel-vmix">
      <h2 className="side-title">
        {t('app.vmixInputs')}
        <span className={`status-pill ${status.className}`} data-testid="side-panel-status">
          {t(status.text)}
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
          {inputs.map((input) => (
            <InputRow key={input.key} input={input} marks={marks} />
          ))}
        </ol>
      )}
    </aside>
  );
}
