import { describe, expect, it } from 'vitest';
import { SseParser, decodeEventData, type SseMessage } from '../sse';

const STREAM =
  ': hello\r\n' +
  'retry: 2500\r\n\r\n' +
  'event: state\r\ndata: {"a":\r\ndata: 1}\r\n\r\n' +
  'event: bare\n\n' +
  'data: plain\rid: 7\r\r' +
  'event:tight\ndata:x\n\n' +
  'event: unfinished\ndata: 1\n';

const EXPECTED: SseMessage[] = [
  { name: 'state', data: '{"a":\n1}' },
  { name: 'bare', data: '' },
  { name: 'message', data: 'plain' },
  { name: 'tight', data: 'x' },
];

function parse(chunks: string[]) {
  const out: SseMessage[] = [];
  const parser = new SseParser((m) => out.push(m));
  for (const c of chunks) parser.push(c);
  return { out, retry: parser.retry };
}

describe('SseParser', () => {
  it.each([
    ['in one chunk', [STREAM]],
    ['one character at a time', [...STREAM]],
    ['split inside CRLF pairs', STREAM.split(/(?<=\r)/)],
  ])('parses a stream delivered %s', (_, chunks) => {
    const { out, retry } = parse(chunks);
    expect(out).toEqual(EXPECTED);
    expect(retry).toBe(2500);
  });
});

describe('decodeEventData', () => {
  it.each([
    ['', { hasValue: false }],
    ['null', { hasValue: true, value: null }],
    ['{"x":[1,2]}', { hasValue: true, value: { x: [1, 2] } }],
    ['not json', { hasValue: true, value: 'not json' }],
  ])('decodes %j', (data, expected) => {
    expect(decodeEventData(data)).toEqual(expected);
  });
});
