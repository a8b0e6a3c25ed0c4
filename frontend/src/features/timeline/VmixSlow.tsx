// "vMix slow: answers 3.1 s late" while the main vMix answers the page's sends late. Made to sit
// in the header's show status; nothing while vMix keeps time.
import { useSyncExternalStore } from 'react';
import { useExecution } from '../../exec/ExecutorContext';
import { useI18n } from '../../i18n/I18n';
import { htmlLang } from '../../i18n/locale';
import type { AnswerWatch } from '../../vmix/answerWatch';

export function VmixSlow() {
  const { answers } = useExecution();
  return answers ? <VmixSlowNote answers={answers} /> : null;
}

function VmixSlowNote({ answers }: { answers: Pick<AnswerWatch, 'getLateMs' | 'subscribe'> }) {
  const { t, language } = useI18n();
  const lateMs = useSyncExternalStore(answers.subscribe, answers.getLateMs);
  if (lateMs === null) return null;
  const seconds = new Intl.NumberFormat(htmlLang(language), {
    minimumFractionDigits: 1,
    maximumFractionDigits: 1,
  }).format(lateMs / 1000);
  return (
    <span className="tl-vmix-slow" data-testid="vmix-slow" role="status">
      🐢 {t('timeline.vmixSlow', { seconds })}
    </span>
  );
}
