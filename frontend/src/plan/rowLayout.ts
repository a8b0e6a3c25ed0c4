// How a row's commands are laid out: rows of buttons split at line breaks, transport groups
// drawn once, captions and text links inline. Pure, so the table can memoise on it.
import type { VmixCommand } from '../model/plan';

/** The order of a transport group's buttons; functions outside it (Restart, …) come first. */
export const TRANSPORT_ORDER: readonly string[] = [
  'PreviewInput',
  'Cut',
  'NextItem',
  'PreviousItem',
  'Play',
  'Pause',
];

export type RowItem =
  | { kind: 'transport'; key: string; commands: VmixCommand[] }
  | { kind: 'label'; key: string; command: VmixCommand }
  | { kind: 'textlink'; key: string; command: VmixCommand }
  | { kind: 'command'; key: string; command: VmixCommand };

export const isLineBreak = (c: Pick<VmixCommand, 'vmixCommand' | 'isLineBreak'>): boolean =>
  c.vmixCommand === 'LineBreak' || c.isLineBreak === true;

export const isTextLabel = (c: Pick<VmixCommand, 'vmixCommand' | 'isTextLabel'>): boolean =>
  c.vmixCommand === 'TextLabel' || c.isTextLabel === true;

export const isTextLinkCommand = (
  c: Pick<VmixCommand, 'vmixCommand' | 'isTextLink' | 'category'>,
): boolean => c.isTextLink === true || c.category === 'textlink' || c.vmixCommand === 'TextLink';

/** The input a command addresses, for grouping and for the tally. */
export const commandInputKey = (c: Pick<VmixCommand, 'inputKey' | 'vmixInput'>): string =>
  c.inputKey || c.vmixInput || '';

const transportRank = (fn: string): number => {
  const index = TRANSPORT_ORDER.indexOf(fn);
  return index < 0 ? -1 : index;
};

/** A transport group's members in drawing order (stable within equal ranks). */
export function sortTransport(commands: readonly VmixCommand[]): VmixCommand[] {
  return commands
    .map((command, index) => ({ command, index }))
    .sort(
      (a, b) =>
        transportRank(a.command.vmixCommand) - transportRank(b.command.vmixCommand) ||
        a.index - b.index,
    )
    .map(({ command }) => command);
}

/**
 * The rows of buttons of a cue, in stored order, split at every line break. A transport group
 * (every `isMultiTransport` command of one input in that row) is drawn once, where its first
 * member stands.
 */
export function layoutCommands(commands: readonly VmixCommand[]): RowItem[][] {
  const rows: RowItem[][] = [];
  let current: VmixCommand[] = [];
  const flush = () => {
    rows.push(layoutRow(current));
    current = [];
  };
  for (const command of commands) {
    if (isLineBreak(command)) flush();
    else current.push(command);
  }
  flush();
  // A break at the very start or end makes an empty row: it still draws its line.
  return rows;
}

function layoutRow(commands: readonly VmixCommand[]): RowItem[] {
  const groups = new Map<string, VmixCommand[]>();
  for (const command of commands) {
    if (!command.isMultiTransport) continue;
    const key = commandInputKey(command);
    const list = groups.get(key);
    if (list) list.push(command);
    else groups.set(key, [command]);
  }
  const items: RowItem[] = [];
  const drawn = new Set<string>();
  for (const command of commands) {
    if (command.isMultiTransport) {
      const input = commandInputKey(command);
      if (drawn.has(input)) continue;
      drawn.add(input);
      items.push({
        kind: 'transport',
        key: `transport:${command.id}`,
        commands: sortTransport(groups.get(input) ?? [command]),
      });
    } else if (isTextLabel(command)) {
      items.push({ kind: 'label', key: command.id, command });
    } else if (isTextLinkCommand(command)) {
      items.push({ kind: 'textlink', key: command.id, command });
    } else {
      items.push({ kind: 'command', key: command.id, command });
    }
  }
  return items;
}
