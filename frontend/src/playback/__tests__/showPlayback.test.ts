import { waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { input, rig } from '../../exec/__tests__/fakeRoads';
import { makeI18n } from '../../i18n/I18n';
import { mainThreadClock } from '../clock';
import { createShowPlayback } from '../showPlayback';

describe("the page's playback", () => {
  // The restart before a run is a vMix function like any other: it takes the road the one send
  // chooses, is timed with the rest, and a send on the page's road lands in the command log.
  it.each([
    ['the page client', true, 'service'],
    ['the backend', false, 'backend'],
  ])('restarts the inputs through %s', async (_road, service, road) => {
    const roads = rig({ service });
    const { engine } = createShowPlayback(() => ({
      bridge: { kind: 'desktop', call: roads.call as never, on: () => () => undefined },
      notify: roads.notify,
      t: makeI18n('EN').t,
      executor: roads.executor,
      plan: null,
      config: null,
      mainInputs: [input(3, 'clip-key'), input(4, 'cam-key', { type: 'Capture' })],
      pending: new Set(),
      selectedCueId: null,
      clock: mainThreadClock(),
    }));
    await engine.restartAllInputs();
    expect(roads.trail()).toEqual([[road, 'Restart', { Input: '3' }]]);
    expect(roads.timed.count).toBe(1);
    if (service)
      await waitFor(() =>
        expect(roads.commandLines).toEqual([
          'VMIX_MAIN_OK Command: Restart | Params: Input=3 | Response: OK',
        ]),
      );
    engine.dispose();
  });
});
