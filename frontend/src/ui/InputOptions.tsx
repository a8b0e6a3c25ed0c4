import {
  groupInputs,
  inputOptionLabel,
  inputOptionValue,
  type InputSource,
} from '../catalog/inputKinds';
import { useI18n } from '../i18n/I18n';
import type { VmixInput } from '../model/vmix';

/**
 * The option groups of an input selector: the main instance's inputs, then the ads instance's,
 * each grouped by kind and captioned with the count ("📢 Ads: …" for the ads groups).
 */
export function InputOptions({
  main,
  ads,
}: {
  main: readonly VmixInput[];
  ads: readonly VmixInput[];
}) {
  const { t } = useI18n();
  const caption = (kind: string, count: number) => `${t(`transport.inputs.${kind}`)} (${count})`;
  const groups = (source: InputSource, inputs: readonly VmixInput[]) =>
    groupInputs(inputs).map((group) => {
      const label = caption(group.kind, group.inputs.length);
      return (
        <optgroup
          key={`${source}-${group.kind}`}
          label={source === 'ads' ? t('transport.inputs.ads', { name: label }) : label}
        >
          {group.inputs.map((input) => (
            <option key={inputOptionValue(source, input)} value={inputOptionValue(source, input)}>
              {inputOptionLabel(input, source)}
            </option>
          ))}
        </optgroup>
      );
    });
  return (
    <>
      {groups('main', main)}
      {groups('ads', ads)}
    </>
  );
}
