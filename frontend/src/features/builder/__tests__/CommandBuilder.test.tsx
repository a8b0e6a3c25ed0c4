import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../../i18n/I18n';
import type { Config } from '../../../model/config';
import type { VmixCommand } from '../../../model/plan';
import { asPageBridge } from '../../../testing/pageBridge';
import { testCue, testInput } from '../../../testing/records';
import { thumbnailCache } from '../../../thumbs/thumbnailCache';
import { ServicesProvider } from '../../../ui/services';
import { CommandBuilder } from '../CommandBuilder';
import type { CommandBuilderProps } from '../types';

const camera = testInput({
  key: 'key-cam',
  number: 1,
  type: 'Capture',
  title: 'Cam 1',
  state: 'Running',
});
const clip = testInput({
  key: 'key-clip',
  number: 2,
  type: 'Video',
  title: 'Opener',
  duration: 45_000,
});
const list = testInput({
  key: 'key-list',
  number: 5,
  type: 'VideoList',
  title: 'Clips',
  selectedIndex: 2,
  items: [
    { index: 1, name: 'Intro', source: 'intro.mp4', duration: 10_000 },
    { index: 2, name: 'Middle', source: 'middle.mp4', duration: 65_000, selected: true },
  ],
});
const lowerThird = testInput({
  key: 'key-title',
  number: 6,
  type: 'GT',
  title: 'Lower Third.gtzip',
  textFields: [
    { index: 0, name: 'Name.Text', value: 'Anna Berg' },
    { index: 1, name: 'Role.Text', value: 'Host' },
  ],
});
const adsCamera = testInput({ key: 'key-ads', number: 1, type: 'Camera', title: 'Ads Cam' });

const config = {
  default_image_duration: 5,
  default_drag_transition: 'Cut',
  snapshot_proxy_enabled: true,
  audio_fade_enabled: false,
  audio_bus_enabled: false,
} as Config;

function renderBuilder(
  props: Partial<CommandBuilderProps> = {},
  fetchSnapshot: (key: string) => Promise<string> = () => Promise.reject(new Error('no server')),
) {
  const notify = vi.fn();
  const onCommandCreate = vi.fn<(created: VmixCommand | VmixCommand[]) => void>();
  const onClose = vi.fn();
  const call = vi.fn((name: string, ...args: unknown[]) =>
    name === 'FetchSnapshotFromProxy'
      ? fetchSnapshot(String(args[0]))
      : Promise.reject(new Error(`${name} is not available in this version`)),
  );
  const bridge = asPageBridge({ kind: 'browser', call, on: vi.fn(), once: vi.fn(), emit: vi.fn() });
  render(
    <I18nProvider language="EN">
      <ServicesProvider value={{ bridge, notify }}>
        <CommandBuilder
          cue={testCue({ beitrag: 'Kick-off', zeit: '20:15:00', vmixCommands: [] })}
          mainInputs={[camera, clip, list]}
          adsInputs={[adsCamera]}
          config={config}
          mock={{ main: false, ads: false }}
          onCommandCreate={onCommandCreate}
          onClose={onClose}
          {...props}
        />
      </ServicesProvider>
    </I18nProvider>,
  );
  return { notify, onCommandCreate, onClose, call, user: userEvent.setup() };
}

const created = (mock: ReturnType<typeof renderBuilder>['onCommandCreate']) =>
  mock.mock.calls.at(-1)?.[0] as VmixCommand;

const disabled = (element: HTMLElement) =>
  (element as HTMLInputElement | HTMLSelectElement | HTMLButtonElement).disabled;
const valueOf = (element: HTMLElement) => (element as HTMLInputElement).value;

const optionTexts = (select: HTMLElement) =>
  within(select)
    .getAllByRole('option')
    .map((o) => o.textContent);

beforeEach(() => thumbnailCache.clear());

describe('the command builder by keyboard', () => {
  it('filters, picks with the arrows and Enter, tabs on and creates with Enter', async () => {
    const { user, onCommandCreate } = renderBuilder();
    const filter = screen.getByTestId('builder-filter');
    expect(document.activeElement).toBe(filter);

    await user.keyboard('fade');
    const listbox = screen.getByTestId('builder-functions');
    expect(
      within(listbox)
        .getAllByRole('option')
        .map((o) => o.dataset.id),
    ).toEqual(['Fade', 'FadeToBlack', 'SetVolumeFade']);
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowUp}{ArrowUp}{Enter}');
    expect(within(listbox).getByRole('option', { selected: true }).dataset.id).toBe('Fade');
    expect(onCommandCreate).not.toHaveBeenCalled();
    expect(screen.getByTestId('builder-description').textContent).toBe('Fades to the input');

    await user.tab();
    const input = screen.getByTestId('builder-input');
    expect(document.activeElement).toBe(input);
    await user.selectOptions(input, 'main:key-clip');
    await user.tab();
    expect(document.activeElement).toBe(screen.getByTestId('param-Duration'));
    await user.keyboard('2000{Enter}');

    await waitFor(() => expect(onCommandCreate).toHaveBeenCalledTimes(1));
    expect(created(onCommandCreate)).toMatchObject({
      name: 'Fade: Opener',
      vmixCommand: 'Fade',
      vmixInput: 'key-clip',
      params: { Duration: '2000' },
      apiCall: 'Function=Fade&Input=key-clip&Duration=2000',
      savedDurationMs: 45_000,
      category: 'transition',
    });
  });

  it('lets Enter create nothing while an input is missing, and refuses a blank name', async () => {
    const { user, onCommandCreate, notify } = renderBuilder();
    await user.keyboard('cut{Enter}');
    expect(disabled(screen.getByTestId('builder-create'))).toBe(true);
    await user.tab();
    await user.keyboard('{Enter}');
    expect(onCommandCreate).not.toHaveBeenCalled();

    await user.selectOptions(screen.getByTestId('builder-input'), 'main:key-cam');
    const name = screen.getByTestId('builder-name');
    expect(valueOf(name)).toBe('Cut: Cam 1');
    await user.clear(name);
    await user.type(name, '   {Enter}');
    expect(notify).toHaveBeenCalledWith('Please enter a button name', 'error', 3000, 'right');
    expect(onCommandCreate).not.toHaveBeenCalled();
  });

  it("offers a title's text fields to SetText and creates nothing while the field is empty", async () => {
    const { user, onCommandCreate } = renderBuilder({ mainInputs: [camera, lowerThird] });
    await user.keyboard('settext{Enter}');
    await user.selectOptions(screen.getByTestId('builder-input'), 'main:key-title');
    const field = screen.getByTestId('param-SelectedName');
    const offered = screen.getByTestId('param-SelectedName-fields');
    expect(field.getAttribute('list')).toBe(offered.id);
    expect([...offered.querySelectorAll('option')].map((o) => o.value)).toEqual([
      'Name.Text',
      'Role.Text',
    ]);
    const create = screen.getByTestId('builder-create');
    expect(disabled(create)).toBe(true);
    await user.type(field, '   ');
    expect(disabled(create)).toBe(true);
    // Free text stays possible: a field the state did not list.
    await user.clear(field);
    await user.type(field, 'Subtitle.Text');
    await user.type(screen.getByTestId('param-Value'), 'Guest');
    expect(disabled(create)).toBe(false);
    await user.click(create);
    expect(created(onCommandCreate).params).toEqual({
      SelectedName: 'Subtitle.Text',
      Value: 'Guest',
    });
  });

  it('refuses an HTTP request without a URL and shows its body fields for POST only', async () => {
    const { user, notify, onCommandCreate } = renderBuilder();
    await user.keyboard('http{Enter}');
    expect(disabled(screen.getByTestId('builder-input'))).toBe(true);
    expect(screen.queryByTestId('param-Body')).toBeNull();
    await user.selectOptions(screen.getByTestId('param-Method'), 'POST');
    expect(valueOf(screen.getByTestId('param-ContentType'))).toBe('application/json');
    await user.click(screen.getByTestId('builder-create'));
    expect(notify).toHaveBeenCalledWith('Please enter a URL', 'error', 3000, 'right');

    await user.type(screen.getByTestId('param-Url'), 'https://led.local/go');
    expect(screen.getByTestId('builder-api-call').textContent).toBe('https://led.local/go');
    await user.click(screen.getByTestId('builder-create'));
    expect(created(onCommandCreate).params).toEqual({
      Url: 'https://led.local/go',
      Method: 'POST',
      ContentType: 'application/json',
    });
  });
});

describe('the input selector', () => {
  it('groups main and ads inputs, and offers video lists only to the list entries', async () => {
    const { user } = renderBuilder();
    await user.keyboard('input to preview{Enter}');
    const select = screen.getByTestId('builder-input');
    const groups = within(select)
      .getAllByRole('group')
      .map((g) => g.getAttribute('label'));
    expect(groups).toEqual(['📹 Cameras (1)', '🎬 Videos (2)', '📢 Ads: 📹 Cameras (1)']);
    expect(optionTexts(select)).toContain('A1: Ads Cam (Camera) - Paused');
    expect(optionTexts(select)).toContain('1: Cam 1 (Capture)');

    await user.clear(screen.getByTestId('builder-filter'));
    await user.type(screen.getByTestId('builder-filter'), 'video list item{Enter}');
    expect(optionTexts(screen.getByTestId('builder-input'))).toEqual([
      'Select Input...',
      '5: Clips (VideoList) - Paused',
    ]);
  });

  it.each([
    {
      what: 'no video list',
      props: { mainInputs: [camera] },
      entry: 'video list item',
      first: '⚠️ No playlist inputs found in vMix',
    },
    {
      what: 'no input at all, in mock mode',
      props: { mainInputs: [], adsInputs: [], mock: { main: true, ads: false } },
      entry: 'cut',
      first: '⚠️ No vMix inputs available (check the mock file?)',
    },
    {
      what: 'an entry that takes no input',
      props: {},
      entry: 'start recording',
      first: 'No input required',
    },
  ])('shows a hint for $what', async ({ props, entry, first }) => {
    const { user } = renderBuilder(props);
    await user.keyboard(`${entry}{Enter}`);
    expect(optionTexts(screen.getByTestId('builder-input'))).toEqual([first]);
  });

  it('starts SelectIndex at the selected item and renames the button with the item', async () => {
    const { user } = renderBuilder();
    await user.keyboard('video list item{Enter}');
    await user.selectOptions(screen.getByTestId('builder-input'), 'main:key-list');
    expect(valueOf(screen.getByTestId('builder-name'))).toBe('▶ Middle · Clips');
    expect(optionTexts(screen.getByTestId('param-Value'))).toEqual([
      '1: Intro (0:10)',
      '2: Middle (1:05) ✓',
    ]);
    await user.selectOptions(screen.getByTestId('param-Value'), '1');
    expect(valueOf(screen.getByTestId('builder-name'))).toBe('▶ Intro · Clips');
    expect(screen.getByTestId('builder-api-call').textContent).toBe(
      'Function=SelectIndex&Input=key-list&Value=1',
    );
  });
});

describe('pictures', () => {
  it('shows the picture fetched for the input and stores it with the command', async () => {
    const fetch = vi.fn(() => Promise.resolve('data:image/jpeg;base64,QUJD'));
    const { user, onCommandCreate } = renderBuilder({}, fetch);
    await user.keyboard('input to preview{Enter}');
    await user.selectOptions(screen.getByTestId('builder-input'), 'main:key-cam');
    const details = screen.getByTestId('builder-input-details');
    await waitFor(() =>
      expect(details.querySelector('img')?.getAttribute('src')).toBe('data:image/jpeg;base64,QUJD'),
    );
    expect(details.textContent).toContain('key-cam');
    await user.click(screen.getByTestId('builder-create'));
    await waitFor(() => expect(onCommandCreate).toHaveBeenCalled());
    expect(created(onCommandCreate).thumbnail).toBe('data:image/jpeg;base64,QUJD');
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('creates the command without a picture when none can be had', async () => {
    const { user, onCommandCreate } = renderBuilder({
      config: { ...config, snapshot_proxy_enabled: false },
    });
    await user.keyboard('input to program{Enter}');
    await user.selectOptions(screen.getByTestId('builder-input'), 'ads:key-ads');
    await waitFor(() => expect(screen.getByRole('img', { name: 'No picture' })).toBeTruthy());
    expect(screen.getByTestId('builder-input-details').textContent).not.toContain('MOCK');
    await user.click(screen.getByTestId('builder-create'));
    await waitFor(() => expect(onCommandCreate).toHaveBeenCalled());
    expect(created(onCommandCreate)).toMatchObject({ vmixInput: 'key-ads', thumbnail: undefined });
  });
});

describe('transport groups and the header', () => {
  it('hands over seven commands at once, or says why it could not', async () => {
    const { user, onCommandCreate, notify } = renderBuilder({
      mock: { main: true, ads: true },
    });
    expect(screen.getByTestId('builder-segment').textContent).toBe(
      'Segment: "Kick-off" (0 Commands)',
    );
    expect(screen.getByTestId('builder-mock').textContent).toBe('🎭 Offline Mock Mode: Main Ads');

    await user.keyboard('multi{Enter}');
    await user.selectOptions(screen.getByTestId('builder-input'), 'main:key-clip');
    expect(disabled(screen.getByPlaceholderText('Will be auto-generated'))).toBe(true);
    expect(screen.getByTestId('builder-create').textContent).toBe('🎛️ Create Transport Controls');
    onCommandCreate.mockImplementationOnce(() => {
      throw new Error('cue is gone');
    });
    await user.click(screen.getByTestId('builder-create'));
    await waitFor(() =>
      expect(notify).toHaveBeenCalledWith(
        'Error sending commands: cue is gone',
        'error',
        3000,
        'right',
      ),
    );
    await user.click(screen.getByTestId('builder-create'));
    await waitFor(() => expect(onCommandCreate).toHaveBeenCalledTimes(2));
    const group = onCommandCreate.mock.calls[1]?.[0] as VmixCommand[];
    expect(group.map((c) => c.vmixCommand)).toEqual([
      'PreviewInput',
      'Cut',
      'Restart',
      'NextItem',
      'PreviousItem',
      'Play',
      'Pause',
    ]);
    expect(group.every((c) => c.savedDurationMs === 45_000)).toBe(true);
  });

  it('closes on Escape without the cue editor below seeing the key', async () => {
    const editorEscape = vi.fn();
    document.addEventListener('keydown', editorEscape);
    try {
      const { user, onClose } = renderBuilder();
      await user.keyboard('{Escape}');
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(editorEscape).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener('keydown', editorEscape);
    }
  });
});

describe('the Text to Link tab', () => {
  it('links text to an effect on an input, or to one that needs none', async () => {
    const { user, onCommandCreate, notify } = renderBuilder();
    await user.click(screen.getByTestId('builder-tab-textLink'));
    const create = screen.getByTestId('textlink-create');
    expect(disabled(create)).toBe(true);
    expect(screen.getByText('⚠️ Please select both effect and input')).toBeTruthy();

    await user.type(screen.getByTestId('textlink-text'), 'Goal!');
    await user.selectOptions(screen.getByTestId('textlink-effect'), 'Fade');
    expect(disabled(create)).toBe(true);
    await user.selectOptions(screen.getByTestId('textlink-input'), 'main:key-cam');
    expect(screen.getByTestId('textlink-preview').textContent).toContain('Fade → key-cam');
    await user.click(create);
    expect(created(onCommandCreate)).toMatchObject({
      name: 'Goal!',
      vmixCommand: 'Fade',
      vmixInput: 'key-cam',
      params: { Duration: '1000' },
      description: 'Fade to Cam 1',
      category: 'textlink',
      isTextLink: true,
    });
    expect(notify).toHaveBeenCalledWith(
      'Text Link "Goal!" created! Fade to Input Cam 1 - Don\'t forget to save!',
      'success',
      4000,
      'right',
    );
    expect(valueOf(screen.getByTestId('textlink-text'))).toBe('');

    await user.type(screen.getByTestId('textlink-text'), 'Rec');
    await user.selectOptions(screen.getByTestId('textlink-effect'), 'StartRecording');
    expect(disabled(screen.getByTestId('textlink-input'))).toBe(true);
    expect(screen.getByTestId('textlink-preview').textContent).toContain(
      'StartRecording → ⚡ Direct',
    );
    await user.keyboard('{Enter}');
    expect(created(onCommandCreate)).toMatchObject({
      vmixCommand: 'StartRecording',
      vmixInput: '',
    });
    expect(optionTexts(screen.getByTestId('textlink-effect'))).toContain('📺 Overlay 3 On');
  });
});
