import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { VmixInput, VmixState } from '../../../model/vmix';
import { TallyStore } from '../../../vmix/tallyStore';
import { SidePanel } from '../SidePanel';

const input = (number: number, title: string) =>
  ({ key: `k${number}`, number, title, type: 'Capture' }) as VmixInput;
const inputs = [input(1, 'Camera1'), input(2, 'Camera2'), input(3, 'Camera3')];
// The last state read: Camera1 on program, Camera2 on preview.
const state = { version: '27.0.0.81', edition: '4K', active: '1', preview: '2' } as VmixState;

describe('the side panel', () => {
  it('marks program and preview from the activity feed, cut after cut', () => {
    const tally = new TallyStore();
    const panel = (connected: boolean) => (
      <SidePanel
        layout="split"
        inputs={inputs}
        connected={connected}
        mock={false}
        state={state}
        tally={tally}
      />
    );
    const view = render(panel(true));
    const marks = () =>
      [...view.container.querySelectorAll('.input-row')].map(
        (row) => ['program', 'preview'].find((mark) => row.classList.contains(mark)) ?? '',
      );
    // The feed has said nothing yet: the state read.
    expect(marks()).toEqual(['program', 'preview', '']);

    const cuts: [number, number][] = [
      [2, 1],
      [3, 2],
      [1, 3],
      [2, 1],
      [3, 2],
      [1, 3],
    ];
    for (const [program, preview] of cuts) {
      act(() =>
        tally.update(
          { [`Input:${program}`]: '1', [`InputPreview:${preview}`]: '1', 'Input:9': '0' },
          true,
        ),
      );
      const want = inputs.map((i) =>
        i.number === program ? 'program' : i.number === preview ? 'preview' : '',
      );
      expect(marks()).toEqual(want);
    }

    // vMix lost: no stale red or green.
    view.rerender(panel(false));
    expect(marks()).toEqual(['', '', '']);
  });
});
