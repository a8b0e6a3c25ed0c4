import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeI18n } from '../../../i18n/I18n';
import type { Plan } from '../../../model/plan';
import { PlanStore } from '../../../plan/planStore';
import { asPageBridge } from '../../../testing/pageBridge';
import { testCue } from '../../../testing/records';
import type { Services } from '../../../ui/services';
import { useCueOperations } from '../cueOperations';

const plan: Plan = {
  name: 'Show',
  description: '',
  header: { sendung: '', von: '20:00:00', termine: [] } as unknown as Plan['header'],
  cues: [testCue({ id: 'c1', live_grafik: 'Opener' }), testCue({ id: 'c2', pos: 2 })],
};

function setup(answer: (name: string, args: unknown[]) => Promise<unknown>) {
  const call = vi.fn((name: string, ...args: unknown[]) => answer(name, args));
  const bridge = asPageBridge({ kind: 'browser', call, on: vi.fn(), once: vi.fn(), emit: vi.fn() });
  const notify = vi.fn<Services['notify']>();
  const store = new PlanStore(bridge, undefined);
  store.opened(plan);
  store.select('c1');
  const { result } = renderHook(() =>
    useCueOperations({ bridge, notify }, store, makeI18n('EN').t),
  );
  return { ops: result.current, store, notify, call };
}

describe('the cue editor’s save and delete through the backend', () => {
  it('adopts the returned plan and selects the saved cue', async () => {
    const saved = { ...plan, cues: [{ ...plan.cues[0]!, live_grafik: 'News' }, plan.cues[1]!] };
    const { ops, store, notify } = setup((name) =>
      Promise.resolve(name === 'UpdateCue' ? saved : null),
    );
    await ops.saveCue({ ...plan.cues[0]!, live_grafik: 'News', manualDuration: true });
    expect(store.getState().plan).toEqual(saved);
    expect(store.getState().selectedCueId).toBe('c1');
    expect(notify).not.toHaveBeenCalled();
  });

  it('selects the added cue by the id the backend gave it', async () => {
    const { ops, store } = setup((name, args) => {
      if (name !== 'AddCue') return Promise.resolve(null);
      const [sent, cue] = args as [Plan, Plan['cues'][number]];
      return Promise.resolve({ ...sent, cues: [...sent.cues, { ...cue, id: 'cue_1767427200_2' }] });
    });
    await ops.addCue();
    expect(store.getState().plan?.cues.map((c) => c.id)).toEqual(['c1', 'c2', 'cue_1767427200_2']);
    expect(store.getState().selectedCueId).toBe('cue_1767427200_2');
  });

  it('rejects after "Save error: …" and leaves the plan as it was', async () => {
    const { ops, store, notify } = setup((name) =>
      name === 'UpdateCue' ? Promise.reject(new Error('cue not found')) : Promise.resolve(null),
    );
    await expect(ops.saveCue({ ...plan.cues[0]!, live_grafik: 'News' })).rejects.toThrow(
      'cue not found',
    );
    expect(notify).toHaveBeenCalledWith('Save error: cue not found', 'error');
    expect(store.getState().plan).toBe(plan);
  });

  it('deletes a cue of the plan and deselects it; an unknown cue is refused', async () => {
    const rest = { ...plan, cues: [plan.cues[1]!] };
    const { ops, store, notify, call } = setup((name) =>
      Promise.resolve(name === 'DeleteCue' ? rest : null),
    );
    await expect(ops.deleteCue('nope')).rejects.toThrow('Cue not found');
    expect(notify).toHaveBeenCalledWith('Cue not found', 'error');
    expect(call).not.toHaveBeenCalledWith('DeleteCue', expect.anything(), 'nope');

    await ops.deleteCue('c1');
    expect(store.getState().plan).toEqual(rest);
    expect(store.getState().selectedCueId).toBeNull();
  });
});
