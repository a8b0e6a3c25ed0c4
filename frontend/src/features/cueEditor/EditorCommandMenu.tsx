import { useEffect, useRef } from 'react';
import { useI18n } from '../../i18n/I18n';
import type { VmixCommand } from '../../model/plan';
import { useLatest } from '../../ui/useLatest';
import {
  FunctionSelect,
  InputSelect,
  MenuBox,
  MenuButton,
  MenuField,
  type InputChoices,
} from '../timeline/menuParts';
import '../timeline/commandMenu.css';
import { EDITOR_COMMAND_GROUPS } from './editorRules';

export interface EditorCommandMenuProps {
  command: VmixCommand;
  /** Where the right click happened (client coordinates). */
  x: number;
  y: number;
  choices: InputChoices;
  onExecute: () => void;
  onChangeFunction: (fn: string) => void;
  /** An option value of the input selector (see `chosenInput`). */
  onChangeInput: (value: string) => void;
  onChangeDuration: () => void;
  onDuplicate: () => void;
  /** One click of the two that remove the command. */
  onDelete: () => void;
  onClose: () => void;
  /** Under the show lock: Execute alone. */
  readOnly?: boolean;
}

/** The right-click menu of an entry of the cue editor's command list. */
export function EditorCommandMenu(props: EditorCommandMenuProps) {
  const { command } = props;
  const { t } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const latest = useLatest(props);

  // Any click outside the menu closes it.
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) latest.current.onClose();
    };
    document.addEventListener('mousedown', onDown, true);
    return () => document.removeEventListener('mousedown', onDown, true);
  }, [latest]);

  const then = (action: () => void) => () => {
    props.onClose();
    action();
  };

  return (
    <MenuBox boxRef={ref} testId="ce-command-menu" x={props.x} y={props.y} command={command}>
      <MenuButton id="execute" onClick={then(props.onExecute)}>
        {t('transport.menu.execute')}
      </MenuButton>
      {props.readOnly ? null : (
        <>
          <MenuField label={t('transport.menu.changeCommand')}>
            <FunctionSelect
              fn={command.vmixCommand}
              groups={EDITOR_COMMAND_GROUPS}
              onChange={(fn) => then(() => props.onChangeFunction(fn))()}
            />
          </MenuField>
          <MenuField label={t('transport.menu.changeInput')}>
            <InputSelect
              command={command}
              env={props.choices}
              onChange={(value) => then(() => props.onChangeInput(value))()}
            />
          </MenuField>
          <MenuButton id="duration" onClick={then(props.onChangeDuration)}>
            {t('transport.menu.changeDuration')}
          </MenuButton>
          <MenuButton id="duplicate" onClick={then(props.onDuplicate)}>
            {t('transport.menu.duplicate')}
          </MenuButton>
          <MenuButton id="delete" onClick={then(props.onDelete)} danger>
            {t('transport.menu.delete')}
          </MenuButton>
        </>
      )}
    </MenuBox>
  );
}
