// "Rundown 1:02:30 — 2:30 longer than planned": the rundown's total against the plan data's
// planned length, shown in the timeline's footer and the plan data editor while they differ.
import { useI18n } from '../../i18n/I18n';
import type { CueItem, PlanHeader } from '../../model/plan';
import { rundownAgainstPlan } from '../../plan/timeMath';

export function RundownAgainstPlanNote({
  header,
  cues,
  className = '',
}: {
  header: Pick<PlanHeader, 'von' | 'bis' | 'laenge'> | null | undefined;
  cues: readonly Pick<CueItem, 'laenge'>[];
  className?: string;
}) {
  const { t } = useI18n();
  const against = rundownAgainstPlan(header, cues);
  if (!against) return null;
  const longer = against.differenceSeconds > 0;
  return (
    <span
      className={`rundown-vs-plan ${longer ? 'longer' : 'shorter'} ${className}`.trim()}
      data-testid="rundown-vs-plan"
    >
      {t(longer ? 'showStatus.rundownLonger' : 'showStatus.rundownShorter', {
        total: against.total,
        difference: against.difference,
      })}
    </span>
  );
}
