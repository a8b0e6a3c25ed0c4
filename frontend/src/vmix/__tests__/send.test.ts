import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../testing/pageBridge';
import { sendVmixFunction } from '../send';
import type { VmixCommandResult } from '../VmixApiService';

type Reply = VmixCommandResult | 'no service';

const ok: VmixCommandResult = {
  success: true,
  result: 'Function completed successfully.',
  command: '',
  params: {},
};
const failed = (error: string): VmixCommandResult => ({
  success: false,
  error,
  command: '',
  params: {},
});

function roads(reply: Reply, backend: () => Promise<unknown> = () => Promise.resolve(null)) {
  const answer: VmixCommandResult = typeof reply === 'string' ? ok : reply;
  const executeCommand = vi.fn((command: string): Promise<VmixCommandResult> =>
    Promise.resolve({ ...answer, command }),
  );
  const call = vi.fn((_name: string, ..._args: unknown[]) => backend());
  return {
    executeCommand,
    call,
    roads: {
      service: reply === 'no service' ? undefined : { executeCommand },
      bridge: asPageBridge({ call }),
    },
  };
}

describe('sending one function to the main vMix', () => {
  it.each<[string, Reply, string | null]>([
    ['the page client takes it', ok, null],
    [
      'a failed client send fails with its error',
      failed('HTTP 500: Internal'),
      'HTTP 500: Internal',
    ],
    ['a failed client send without a text names the function', failed(''), 'Cut failed'],
    [
      'a client time-out is not sent again through the backend',
      failed('vMix nicht erreichbar (Timeout 5000ms)'),
      'vMix nicht erreichbar (Timeout 5000ms)',
    ],
  ])('%s, and the backend is not asked', async (_case, reply, error) => {
    const { roads: r, executeCommand, call } = roads(reply);
    const sent = sendVmixFunction(r, 'Cut', { Input: '3' });
    if (error === null) await expect(sent).resolves.toBeUndefined();
    else await expect(sent).rejects.toThrow(error);
    expect(executeCommand).toHaveBeenCalledWith('Cut', { Input: '3' });
    expect(call).not.toHaveBeenCalled();
  });

  it('goes through the backend when the page has no client, and fails with its message', async () => {
    const { roads: r, call } = roads('no service');
    await sendVmixFunction(r, 'PreviewInput', { Input: '2' });
    expect(call).toHaveBeenCalledWith('SendVmixCommand', 'main', 'PreviewInput', { Input: '2' });

    const down = roads('no service', () =>
      Promise.reject(new Error('vMix main: connection refused')),
    );
    await expect(sendVmixFunction(down.roads, 'Cut')).rejects.toThrow(
      'vMix main: connection refused',
    );
    expect(down.call).toHaveBeenCalledWith('SendVmixCommand', 'main', 'Cut', {});
  });
});
