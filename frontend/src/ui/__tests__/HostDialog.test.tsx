import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { EventHub } from '../../bridge/hub';
import { asPageBridge } from '../../testing/pageBridge';
import { HostDialog, HostDialogs } from '../HostDialog';
import {
  initialPath,
  parseHostDialog,
  type HostDialogRequest,
} from '../../bridge/hostDialogRequest';

function show(request: HostDialogRequest) {
  const onAnswer = vi.fn();
  render(<HostDialog request={request} onAnswer={onAnswer} />);
  return onAnswer;
}

describe('HostDialog', () => {
  const cases: { what: string; request: HostDialogRequest; click: string }[] = [
    {
      what: 'a warning without buttons offers OK',
      request: { id: '1', kind: 'warning', title: 'Cannot Quit', message: 'Stay Awake is on.' },
      click: 'OK',
    },
    {
      what: 'a question answers with the clicked caption',
      request: { id: '2', kind: 'question', title: 'Save?', buttons: ['Ja', 'Nein', 'Abbrechen'] },
      click: 'Nein',
    },
  ];
  it.each(cases)('$what', async ({ request, click }) => {
    const onAnswer = show(request);
    expect(screen.getByTestId('host-dialog-title').textContent).toBe(request.title);
    await userEvent.click(screen.getByRole('button', { name: click }));
    expect(onAnswer.mock.calls).toEqual([[click]]);
  });

  it('focuses the default button and answers "" on Escape', async () => {
    const onAnswer = show({
      id: '3',
      kind: 'question',
      title: 'Replace?',
      buttons: ['Ja', 'Nein'],
      defaultButton: 'Nein',
      cancelButton: 'Nein',
    });
    expect(document.activeElement?.textContent).toBe('Nein');
    await userEvent.keyboard('{Escape}');
    expect(onAnswer.mock.calls).toEqual([['']]);
  });

  const saveRequest: HostDialogRequest = {
    id: '4',
    kind: 'save',
    title: 'Save Show',
    defaultDirectory: '/home/op/Shows',
    defaultFilename: 'gala.cuvelo',
    filters: [{ displayName: 'Cuvelo shows', pattern: '*.cuvelo;*.yaml' }],
  };

  it('file dialogs prefill the path and answer with the edited path', async () => {
    const onAnswer = show(saveRequest);
    const path = screen.getByTestId<HTMLInputElement>('host-dialog-path');
    expect(path.value).toBe('/home/op/Shows/gala.cuvelo');
    expect(screen.getByTestId('host-dialog-filters').textContent).toContain('*.cuvelo;*.yaml');

    await userEvent.clear(path);
    await userEvent.type(path, '/tmp/late.cuvelo{Enter}');
    expect(onAnswer.mock.calls).toEqual([['/tmp/late.cuvelo']]);
  });

  it('file dialogs answer "" on Cancel', async () => {
    const onAnswer = show(saveRequest);
    await userEvent.click(screen.getByTestId('host-dialog-cancel'));
    expect(onAnswer.mock.calls).toEqual([['']]);
  });

  it('answers only once even if clicked twice', () => {
    const onAnswer = show({ id: '6', kind: 'info', title: 'Done' });
    const ok = screen.getByRole('button', { name: 'OK' });
    fireEvent.click(ok);
    fireEvent.click(ok);
    expect(onAnswer).toHaveBeenCalledOnce();
  });
});

describe('HostDialogs', () => {
  function setup() {
    const hub = new EventHub((e) => {
      throw e;
    });
    const bridge = {
      on: (name: string, cb: (value?: unknown) => void) => hub.on(name, cb),
      answerDialog: vi.fn(() => Promise.resolve()),
    };
    render(<HostDialogs bridge={asPageBridge(bridge)} />);
    const send = (name: string, value: unknown) =>
      act(() => hub.dispatch({ name, hasValue: true, value, origin: 'backend' }));
    const title = () => screen.queryByTestId('host-dialog-title')?.textContent ?? null;
    return { bridge, send, title };
  }

  it('shows queued dialogs one at a time in order and posts each answer', async () => {
    const { bridge, send, title } = setup();
    send('host-dialog', { id: 'a', kind: 'info', title: 'First' });
    send('host-dialog', { id: 'b', kind: 'open', title: 'Second', defaultDirectory: '/shows' });
    send('host-dialog', { id: 'a', kind: 'info', title: 'First again' }); // same id: ignored
    expect(screen.getAllByTestId('host-dialog')).toHaveLength(1);
    expect(title()).toBe('First');

    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(title()).toBe('Second');
    expect(screen.getByTestId<HTMLInputElement>('host-dialog-path').value).toBe('/shows/');

    await userEvent.click(screen.getByTestId('host-dialog-cancel'));
    expect(title()).toBeNull();
    expect(bridge.answerDialog.mock.calls).toEqual([
      ['a', 'OK'],
      ['b', ''],
    ]);
  });

  it('drops a dialog the backend withdrew, shown or still queued', () => {
    const { bridge, send, title } = setup();
    send('host-dialog', { id: 'a', kind: 'info', title: 'A' });
    send('host-dialog', { id: 'b', kind: 'info', title: 'B' });
    send('host-dialog', { id: 'c', kind: 'info', title: 'C' });

    send('host-dialog-closed', { id: 'b' });
    send('host-dialog-closed', { id: 'a' });
    expect(title()).toBe('C');
    expect(bridge.answerDialog).not.toHaveBeenCalled();
  });
});

describe('host dialog requests', () => {
  it.each([
    ['/home/op', 'a.cuvelo', '/home/op/a.cuvelo'],
    ['/home/op/', 'a.cuvelo', '/home/op/a.cuvelo'],
    ['C:\\Shows', 'a.cuvelo', 'C:\\Shows\\a.cuvelo'],
    ['', 'a.cuvelo', 'a.cuvelo'],
    ['/home/op', '', '/home/op/'],
    [undefined, undefined, ''],
  ])('initialPath(%j, %j) is %j', (dir, file, expected) => {
    expect(initialPath(dir, file)).toBe(expected);
  });

  it('accepts anything with an id, so the backend always gets an answer', () => {
    expect(parseHostDialog({ kind: 'info', title: 'no id' })).toBeNull();
    expect(parseHostDialog('x')).toBeNull();
    expect(parseHostDialog({ id: 'x', kind: 'bogus', buttons: ['Ja', 3, 'Nein'] })).toEqual({
      id: 'x',
      kind: 'info',
      title: '',
      buttons: ['Ja', 'Nein'],
    });
  });
});
