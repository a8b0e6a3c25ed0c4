// Pieces the right-click menus of commands share: the timeline's and the cue editor's.
import type { ReactNode, RefObject } from 'react';
import { rowIcon, VIDEO_LIST_FUNCTIONS } from '../../catalog/functions';
import { findInputOption, inputOptionValue, offeredInputs } from '../../catalog/inputKinds';
import { InputOptions } from '../../ui/InputOptions';
import { useI18n } from '../../i18n/I18n';
import type { VmixCommand } from '../../model/plan';
import type { VmixInput } from '../../model/vmix';
import {
  commandInputTitle,
  commandLabel,
  MENU_MAX_HEIGHT_PX,
  MENU_WIDTH_PX,
  menuPosition,
} from '../../plan/commandEdits';
import { findInput } from '../../plan/cueLength';

/** The inputs a menu offers: main, then ads; `mainMock` words the hint when none is known. */
export interface InputChoices {
  mainInputs: readonly VmixInput[];
  adsInputs: readonly VmixInput[];
  mainMock: boolean;
}

/** The input an option of `InputSelect` stands for, and whether it is one of the ads instance. */
export function chosenInput(
  value: string,
  choices: Pick<InputChoices, 'mainInputs' | 'adsInputs'>,
): { input: VmixInput; isAds: boolean } | null {
  const chosen = findInputOption(value, choices.mainInputs, choices.adsInputs);
  return chosen ? { input: chosen.input, isAds: chosen.source === 'ads' } : null;
}

export function MenuButton({
  id,
  onClick,
  children,
  danger = false,
  armed = false,
}: {
  id: string;
  onClick: () => void;
  children: ReactNode;
  danger?: boolean;
  armed?: boolean;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`command-menu-item${danger ? ' danger' : ''}${armed ? ' armed' : ''}`}
      data-testid={`menu-${id}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function MenuField({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="command-menu-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/** The inputs of main, then ads, grouped by kind; list functions offer list inputs only. */
export function InputSelect({
  command,
  env,
  onChange,
}: {
  command: VmixCommand;
  env: InputChoices;
  onChange: (value: string) => void;
}) {
  const { t } = useI18n();
  const listOnly = VIDEO_LIST_FUNCTIONS.has(command.vmixCommand);
  const main = offeredInputs(env.mainInputs, listOnly);
  const ads = offeredInputs(env.adsInputs, listOnly);
  const wanted = command.inputKey || command.vmixInput;
  const currentMain = findInput(main, wanted);
  const currentAds = currentMain ? undefined : findInput(ads, wanted);
  const value = currentMain
    ? inputOptionValue('main', currentMain)
    : currentAds
      ? inputOptionValue('ads', currentAds)
      : '';
  const noneKnown = env.mainInputs.length === 0 && env.adsInputs.length === 0;

  return (
    <select
      data-testid="menu-change-input"
      value={value}
      onChange={(e) => onChange(e.target.value)}
    >
      <option value="" disabled>
        {noneKnown
          ? t(env.mainMock ? 'transport.inputs.noneMock' : 'transport.inputs.none')
          : main.length + ads.length === 0
            ? t('transport.inputs.noLists')
            : t('transport.inputs.select')}
      </option>
      <InputOptions main={main} ads={ads} />
    </select>
  );
}

/**
 * The menu's box at the right click, kept inside the window, headed by the command's name (one
 * line per " · " part), its function and input, and its API call.
 */
export function MenuBox({
  boxRef,
  testId,
  x,
  y,
  command,
  children,
}: {
  boxRef: RefObject<HTMLDivElement | null>;
  testId: string;
  x: number;
  y: number;
  command: VmixCommand;
  children: ReactNode;
}) {
  const { t } = useI18n();
  const { left, top } = menuPosition(x, y, window.innerWidth, window.innerHeight);
  return (
    <div
      ref={boxRef}
      className="command-menu"
      data-testid={testId}
      role="menu"
      style={{
        left,
        top,
        width: MENU_WIDTH_PX,
        maxHeight: Math.min(MENU_MAX_HEIGHT_PX, window.innerHeight - 16),
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="command-menu-head">
        {command.name.split(' · ').map((line, i) => (
          <div key={i} className="command-menu-name">
            {line}
          </div>
        ))}
        <div className="command-menu-target">
          {command.vmixCommand} → {commandInputTitle(command) ?? t('transport.menu.noInput')}
        </div>
        <div className="command-menu-api">API: {command.apiCall}</div>
      </div>
      {children}
    </div>
  );
}

/** "Change vMix Command": the functions of `groups`; one outside them shows as it is. */
export function FunctionSelect({
  fn,
  groups,
  onChange,
}: {
  fn: string;
  groups: ReadonlyArray<{ key: string; functions: readonly string[] }>;
  onChange: (fn: string) => void;
}) {
  const { t } = useI18n();
  const inGroups = groups.some((g) => g.functions.includes(fn));
  return (
    <select
      data-testid="menu-change-command"
      value={inGroups ? fn : ''}
      onChange={(e) => onChange(e.target.value)}
    >
      {inGroups ? null : (
        <option value="" disabled>
          {rowIcon(fn)} {fn}
        </option>
      )}
      {groups.map((group) => (
        <optgroup key={group.key} label={t(`transport.groups.${group.key}`)}>
          {group.functions.map((f) => (
            <option key={f} value={f}>
              {rowIcon(f)} {commandLabel(f, t)}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}
