import { expect, test } from '../fixtures';

type Endpoint = 'call' | 'events';

/** Status of one bridge request; an event stream that was accepted is closed right away. */
async function status(origin: string, endpoint: Endpoint, headers: Record<string, string>) {
  const res =
    endpoint === 'call'
      ? await fetch(`${origin}/bridge/call`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', ...headers },
          body: JSON.stringify({ name: 'GetStayAwakeActive', args: [] }),
        })
      : await fetch(`${origin}/bridge/events`, {
          headers: { Accept: 'text/event-stream', ...headers },
        });
  const contentType = res.headers.get('content-type') ?? '';
  const body = endpoint === 'call' ? await res.text() : (await res.body?.cancel(), '');
  return { status: res.status, contentType, body };
}

test('bridge endpoints require the token and the backend own origin', async ({ backend }) => {
  const bearer = { Authorization: `Bearer ${backend.token}` };
  const cases: { what: string; headers: Record<string, string>; expected: number }[] = [
    { what: 'no token', headers: {}, expected: 401 },
    { what: 'wrong token', headers: { Authorization: `Bearer x${backend.token}` }, expected: 401 },
    {
      what: 'foreign origin',
      headers: { ...bearer, Origin: 'http://evil.example' },
      expected: 403,
    },
    { what: 'valid token', headers: bearer, expected: 200 },
  ];
  for (const endpoint of ['call', 'events'] as const) {
    for (const c of cases) {
      const res = await status(backend.origin, endpoint, c.headers);
      expect(res.status, `${endpoint} with ${c.what}`).toBe(c.expected);
      if (c.expected !== 200) continue;
      if (endpoint === 'call') {
        expect(JSON.parse(res.body)).toEqual({ ok: true, result: false });
      } else {
        expect(res.contentType).toContain('text/event-stream');
      }
    }
  }
});
