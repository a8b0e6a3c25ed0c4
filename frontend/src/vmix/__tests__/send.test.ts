import { describe, expect, it, vi } from 'vitest';
import { asPageBridge } from '../../testing/pageBridge';
import {
  ANSWER_MAX_CHARS,
  answerText,
  sendAdsFunction,
  sendTimeoutMs,
  sendVmixFunction,
  VmixRefusal,
  vmixAnswer,
} from '../send';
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
    if (error === null) await expect(sent).resolves.toMatchObject({ road: 'service' });
    else await expect(sent).rejects.toThrow(error);
    expect(executeCommand).toHaveBeenCalledWith('Cut', { Input: '3' });
    expect(call.mock.calls.filter(([name]) => name === 'SendVmixCommand')).toEqual([]);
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

describe('a send that vMix did not answer in time', () => {
  it.each<[string, unknown, number | null]>([
    ["the page client's timer", new Error('vMix nicht erreichbar (Timeout 5000ms)'), 5000],
    [
      "the backend's request, after it was sent",
      new Error('Operation timed out after 5001 milliseconds with 0 bytes received'),
      5001,
    ],
    [
      'the backend, part of the answer in',
      'Operation timed out after 5000 milliseconds with 12 out of 40 bytes received',
      5000,
    ],
    // Never sent, or answered: a plain failure.
    [
      'the backend, still connecting',
      new Error('Connection timed out after 5001 milliseconds'),
      null,
    ],
    ['a refused connection', new Error("Couldn't connect to server"), null],
    ['an answer with an error status', new Error('HTTP 500: Internal Server Error'), null],
    ['the page client, no backend', new Error('Failed to fetch'), null],
  ])('%s', (_case, error, ms) => {
    expect(sendTimeoutMs(error)).toBe(ms);
  });
});

describe("vMix's own answer to a function it refused", () => {
  it.each<[string, unknown, string | null]>([
    [
      "the page client's refusal",
      new VmixRefusal(500, 'Input not found: 99'),
      'Input not found: 99',
    ],
    [
      "the backend's message",
      new Error('vMix command failed with status 500: Input not found: 99'),
      'Input not found: 99',
    ],
    [
      'a backend answer over several lines is one line',
      new Error('vMix command failed with status 500: \r\n  Input not found:\t99 \n'),
      'Input not found: 99',
    ],
    ['a backend refusal without a body', new Error('vMix command failed with status 500: '), null],
    [
      'markup stays the text it is',
      new Error('vMix command failed with status 500: <b>x</b>'),
      '<b>x</b>',
    ],
    ['a transport error', new Error('Connection refused'), null],
    ['a client error without an answer', new Error('HTTP 500: Internal Server Error'), null],
  ])('%s', (_case, error, answer) => {
    expect(vmixAnswer(error)).toBe(answer);
  });

  it("is cut to a toast's length", () => {
    const long = answerText('x'.repeat(1000));
    expect(long).toHaveLength(ANSWER_MAX_CHARS);
    expect(long.endsWith('…')).toBe(true);
  });

  it("rejects a client send with vMix's answer", async () => {
    const executeCommand = () =>
      Promise.resolve<VmixCommandResult>({
        success: false,
        error: 'HTTP 500: Input not found: 99',
        command: 'Cut',
        params: {},
        status: 500,
        answer: 'Input not found: 99',
      });
    const sent = sendVmixFunction(
      {
        service: { executeCommand },
        bridge: asPageBridge({ call: vi.fn(() => Promise.resolve(null)) }),
      },
      'Cut',
      { Input: '99' },
    );
    await expect(sent).rejects.toSatisfy((e) => vmixAnswer(e) === 'Input not found: 99');
  });
});

describe('one encoding rule and one command log for both roads', () => {
  const name = 'Clips - Interview.mp4';

  it.each<[string, Reply, unknown[][]]>([
    [
      'the page client gets the plain name (it encodes its URL) and reports the line after',
      ok,
      [['LogEvent', 'VMIX_MAIN_OK', `Command: Cut | Params: Input=${name}, Mix=1 | Response: OK`]],
    ],
    [
      'a refused page send is written as failed, with its error',
      failed('HTTP 500: Input not found'),
      [
        [
          'LogEvent',
          'VMIX_MAIN_FAIL',
          `Command: Cut | Params: Input=${name}, Mix=1 | Response: HTTP 500: Input not found`,
        ],
      ],
    ],
    [
      'the backend gets the name encoded once and writes its own line',
      'no service',
      [['SendVmixCommand', 'main', 'Cut', { Input: 'Clips%20-%20Interview.mp4', Mix: '1' }]],
    ],
  ])('%s', async (_case, reply, calls) => {
    const { roads: r, executeCommand, call } = roads(reply);
    await sendVmixFunction(r, 'Cut', { Input: name, Mix: 1 }).catch(() => undefined);
    await vi.waitFor(() => expect(call.mock.calls).toEqual(calls));
    if (reply !== 'no service')
      expect(executeCommand).toHaveBeenCalledWith('Cut', { Input: name, Mix: '1' });
  });

  it('the ads instance has the backend road alone, with the same encoding', async () => {
    const call = vi.fn((_name: string, ..._args: unknown[]) => Promise.resolve(null));
    await expect(
      sendAdsFunction(asPageBridge({ call }), 'Cut', { Input: name, Mix: 1 }),
    ).resolves.toEqual({ road: 'backend' });
    expect(call.mock.calls).toEqual([
      ['SendVmixCommand', 'ads', 'Cut', { Input: 'Clips%20-%20Interview.mp4', Mix: '1' }],
    ]);
  });

  it('page lines keep the order the sends began, and a slow answer holds back no send', async () => {
    const answers: Array<(reply: VmixCommandResult) => void> = [];
    const executeCommand = vi.fn(
      (command: string) =>
        new Promise<VmixCommandResult>((resolve) => {
          answers.push((reply) => resolve({ ...reply, command }));
        }),
    );
    const call = vi.fn((_name: string, ..._args: unknown[]) => Promise.resolve(null));
    const r = { service: { executeCommand }, bridge: asPageBridge({ call }) };
    const first = sendVmixFunction(r, 'Fade', { Input: '1' });
    const second = sendVmixFunction(r, 'Cut', { Input: '2' });
    // Both are on their way before either has an answer.
    expect(executeCommand.mock.calls.map(([fn]) => fn)).toEqual(['Fade', 'Cut']);
    answers[1]?.(ok);
    await second;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(call).not.toHaveBeenCalled();
    answers[0]?.(failed('busy'));
    await first.catch(() => undefined);
    await vi.waitFor(() =>
      expect(call.mock.calls.map((c) => c[2])).toEqual([
        'Command: Fade | Params: Input=1 | Response: busy',
        'Command: Cut | Params: Input=2 | Response: OK',
      ]),
    );
  });
});
