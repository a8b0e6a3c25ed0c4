import type { Bridge } from '../bridge';
import type { VmixApiService, VmixParams } from './VmixApiService';
import type { AnswerWatch } from './answerWatch';

/** The two roads to the main vMix: the page's own client when it exists, and the backend. */
export interface VmixSendRoads {
  /** The main instance's `VmixApiService`; absent while the main instance is switched off. */
  service: Pick<VmixApiService, 'executeCommand'> | undefined;
  bridge: Pick<Bridge, 'call'>;
  /** Times every send (the header names a vMix that answers late). */
  answers?: Pick<AnswerWatch, 'time'>;
}

/** Which road a send took, and the page client's answer text. */
export interface VmixSent {
  road: 'service' | 'backend';
  result?: string;
}

/**
 * A parameter's text: numbers and booleans as written, anything else as JSON; null and
 * undefined are left out.
 */
function paramTexts(params: Record<string, unknown>): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [key, value] of Object.entries(params)) {
    if (value === undefined || value === null) continue;
    texts[key] =
      typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean'
        ? String(value)
        : JSON.stringify(value);
  }
  return texts;
}

/**
 * Sends one vMix function to the main instance: through the page's client when it exists, else
 * through the backend's `SendVmixCommand("main", …)`. Resolves once vMix has taken it; rejects
 * with the client's error (or "<function> failed"), or the backend's message.
 *
 * Values are passed as plain text ("Clips - Interview.mp4") and percent-encoded here once for
 * either road: the client encodes what it puts in its URL, the backend takes values verbatim and
 * refuses a blank in a URL.
 *
 * One road per send, never both: a client send that failed may still have reached vMix (its
 * 5 s time-out fired while vMix was busy), and a second send through the backend would run a
 * toggle (a Cut, an overlay, PlayPause) twice on air. Nothing is retried.
 *
 * The backend writes its own sends to the command log; a send on the page's road is reported to
 * it after its answer, in the order the sends began, without holding up a later send.
 */
export async function sendVmixFunction(
  roads: VmixSendRoads,
  fn: string,
  params: VmixParams | Record<string, unknown> = {},
): Promise<VmixSent> {
  const texts = paramTexts(params);
  const send = () => sendOnce(roads, fn, texts);
  return roads.answers ? roads.answers.time(send) : send();
}

/**
 * Sends one vMix function to the ads instance. The page keeps no client for it, so there is one
 * road: the backend's `SendVmixCommand("ads", …)`, which writes its own command line. Values are
 * plain text and percent-encoded here, as for the main instance's backend road.
 */
export async function sendAdsFunction(
  bridge: Pick<Bridge, 'call'>,
  fn: string,
  params: VmixParams | Record<string, unknown> = {},
): Promise<VmixSent> {
  await bridge.call('SendVmixCommand', 'ads', fn, encodedTexts(paramTexts(params)));
  return { road: 'backend' };
}

function encodedTexts(texts: Record<string, string>): Record<string, string> {
  const encoded: Record<string, string> = {};
  for (const [key, value] of Object.entries(texts)) encoded[key] = encodeURIComponent(value);
  return encoded;
}

async function sendOnce(
  roads: VmixSendRoads,
  fn: string,
  params: Record<string, string>,
): Promise<VmixSent> {
  const service = roads.service;
  if (!service) {
    await roads.bridge.call('SendVmixCommand', 'main', fn, encodedTexts(params));
    return { road: 'backend' };
  }
  const line = reserveLogLine(roads.bridge);
  let reply;
  try {
    reply = await service.executeCommand(fn, params);
  } catch (error) {
    line(commandLine(fn, params, false, error instanceof Error ? error.message : String(error)));
    throw error;
  }
  if (!reply.success) {
    line(commandLine(fn, params, false, reply.error || `${fn} failed`));
    throw sendError(reply, `${fn} failed`);
  }
  line(commandLine(fn, params, true, 'OK'));
  return { road: 'service', result: reply.result };
}

/** A command line of the page's road, in the backend's categories ("VMIX_MAIN_OK"). */
interface CommandLine {
  category: string;
  message: string;
}

/** "Command: Cut | Params: Input=Clips - Interview.mp4, Mix=1 | Response: OK". */
export function commandLine(
  fn: string,
  params: Record<string, string>,
  success: boolean,
  response: string,
): CommandLine {
  const pairs = Object.entries(params)
    .map(([key, value]) => `${key}=${value}`)
    .join(', ');
  return {
    category: success ? 'VMIX_MAIN_OK' : 'VMIX_MAIN_FAIL',
    message: `Command: ${fn} | Params: ${pairs || 'none'} | Response: ${response}`,
  };
}

/** The end of each bridge's chain of log lines: a line is written after the one before it. */
const logTails = new WeakMap<object, Promise<void>>();

/**
 * Keeps the next place in the command log for a send that begins now; the returned function
 * fills it once the answer is known. A slow answer holds back the lines after it, never a send.
 */
function reserveLogLine(bridge: Pick<Bridge, 'call'>): (line: CommandLine) => void {
  let fill: (line: CommandLine) => void = () => undefined;
  const filled = new Promise<CommandLine>((resolve) => {
    fill = resolve;
  });
  const before = logTails.get(bridge) ?? Promise.resolve();
  logTails.set(
    bridge,
    before.then(async () => {
      const line = await filled;
      await bridge.call('LogEvent', line.category, line.message).catch(() => undefined);
    }),
  );
  return fill;
}

/** The page's client's text for a function call its timer gave up on (kept for its callers). */
const CLIENT_TIMEOUT = /^vMix nicht erreichbar \(Timeout (\d+)ms\)$/;
/**
 * The backend's: `SendVmixCommand` hands on libcurl's own text. "Operation timed out" is the
 * time-out after the connection stood, so the request may have reached vMix; a time-out while
 * connecting ("Connection timed out …") never sent it and stays a plain failure.
 */
const BACKEND_TIMEOUT = /^Operation timed out after (\d+) milliseconds/;

/**
 * The time-out in ms when a send failed only because vMix did not answer in time, else null.
 * Such a send is not known to have failed: vMix may have carried it out after all, so the
 * operator is told that, and it is never sent again (a second Cut would cut back).
 */
export function sendTimeoutMs(error: unknown): number | null {
  const text = error instanceof Error ? error.message : String(error);
  const match = CLIENT_TIMEOUT.exec(text) ?? BACKEND_TIMEOUT.exec(text);
  return match ? Number(match[1]) : null;
}

/** The longest answer of vMix a toast shows; vMix's own are one short line. */
export const ANSWER_MAX_CHARS = 160;

/**
 * vMix's answer to a function it refused, as one line of plain text: white space and control
 * characters folded to single blanks, cut to `ANSWER_MAX_CHARS` with "…". "" when there is none.
 * The text is shown as text, never as markup: anything on the other end of the address (a proxy's
 * error page included) may have written it.
 */
export function answerText(body: string): string {
  // eslint-disable-next-line no-control-regex
  const line = body.replace(/[\s\u0000-\u001f\u007f]+/g, ' ').trim();
  return line.length > ANSWER_MAX_CHARS ? `${line.slice(0, ANSWER_MAX_CHARS - 1)}…` : line;
}

/** A function vMix answered with a failure status and a text of its own ("Input not found: 99"). */
export class VmixRefusal extends Error {
  constructor(
    readonly status: number,
    readonly answer: string,
  ) {
    super(`HTTP ${status}: ${answer}`);
    this.name = 'VmixRefusal';
  }
}

/** The error of a failed client reply: vMix's refusal with its answer, else the reply's error. */
export function sendError(
  reply: { error?: string; message?: string; status?: number; answer?: string },
  fallback: string,
): Error {
  if (reply.status !== undefined && reply.answer)
    return new VmixRefusal(reply.status, reply.answer);
  return new Error(reply.error || reply.message || fallback);
}

/**
 * The backend's `SendVmixCommand` hands vMix's answer on after its own words: "vMix command
 * failed with status 500: Input not found: 99".
 */
const BACKEND_REFUSAL = /^vMix command failed with status \d+: ([\s\S]*)$/;

/**
 * What vMix itself said when it refused a function, from either road, else null: the operator
 * reads "Input not found: 99" instead of a status line.
 */
export function vmixAnswer(error: unknown): string | null {
  if (error instanceof VmixRefusal) return error.answer;
  const text = error instanceof Error ? error.message : String(error);
  const match = BACKEND_REFUSAL.exec(text);
  const answer = match ? answerText(match[1] ?? '') : '';
  return answer || null;
}
