import { describe, expect, it, vi } from 'vitest';
import { testInput } from '../../testing/records';
import { ensureThumbnail, isAdsInput } from '../ensureThumbnail';
import { commandPicture, isSafePicture, safePicture, svgPicture } from '../picture';
import { createThumbnailCache } from '../thumbnailCache';

/** A picture as the backend hands it over, told apart by its bytes. */
const pic = (bytes: string) => `data:image/jpeg;base64,${btoa(bytes)}`;

const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==';
const SVG = `data:image/svg+xml;base64,${btoa('<svg xmlns="http://www.w3.org/2000/svg"/>')}`;

describe('which values may be shown as a picture', () => {
  it.each([
    ['a PNG data URL', PNG, true],
    ['a JPEG data URL as the backend writes it', pic('\xff\xd8\xff'), true],
    ['an SVG data URL', SVG, true],
    ['the data URL prefix in capitals', 'DATA:IMAGE/PNG;BASE64,AAAA', true],
    ['an HTML data URL', `data:text/html;base64,${btoa('<script>1</script>')}`, false],
    ['an SVG data URL that is not Base64', 'data:image/svg+xml,<svg onload="x()"/>', false],
    ['Base64 with more after it', `${PNG}#"><script>`, false],
    ['a data URL without a type', 'data:;base64,AAAA', false],
    ['javascript:', 'javascript:alert(1)', false],
    [
      'a vMix call through the pass-through',
      '/vmix/127.0.0.1:8088/api/?Function=FadeToBlack',
      false,
    ],
    ['an address elsewhere', 'http://127.0.0.9:8088/track.png', false],
    ['a protocol-relative address', '//127.0.0.9/track.png', false],
    ['a relative path', 'thumbs/cam1.jpg', false],
    ['a blob URL', 'blob:http://127.0.0.1/1234', false],
    ['empty', '', false],
    ['no text at all', 42, false],
  ])('%s: %s', (_what, value, safe) => {
    expect(isSafePicture(value)).toBe(safe);
    expect(safePicture(value)).toBe(safe ? value : undefined);
  });

  it("takes a command's own picture, else its input's, and neither when they are no pictures", () => {
    const bad = { thumbnail: '/vmix/127.0.0.1:8088/api/?Function=FadeToBlack' };
    expect(commandPicture({ thumbnail: PNG }, { thumbnail: SVG })).toBe(PNG);
    expect(commandPicture(bad, { thumbnail: SVG })).toBe(SVG);
    expect(commandPicture(bad, bad)).toBeUndefined();
    expect(commandPicture({}, undefined)).toBeUndefined();
  });

  it('makes an SVG document, non-Latin text and all, into a picture it accepts', () => {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg"><text>Ελληνικά ${'x'.repeat(70_000)}</text></svg>`;
    const url = svgPicture(svg);
    expect(isSafePicture(url)).toBe(true);
    const bytes = Uint8Array.from(atob(url.split(',')[1]!), (c) => c.charCodeAt(0));
    expect(new TextDecoder().decode(bytes)).toBe(svg);
  });
});

describe('the thumbnail cache', () => {
  it('forgets an entry once it is older than the age asked for', () => {
    let now = 1_000;
    const cache = createThumbnailCache(() => now);
    cache.set('k', pic('a'));
    cache.set('', pic('ignored'));
    cache.set('u', 'http://127.0.0.9:8088/track.png');
    expect(cache.get('u', Infinity)).toBeUndefined();
    now += 59_999;
    expect(cache.get('k')).toBe(pic('a'));
    now += 1;
    expect(cache.get('k', Infinity)).toBe(pic('a'));
    expect(cache.get('k')).toBeUndefined();
    // The expired read deleted it: no age brings it back.
    expect(cache.get('k', Infinity)).toBeUndefined();
    expect(cache.size()).toBe(0);
  });

  it('finds an input by number through its key, else under the instance and number', () => {
    const cache = createThumbnailCache(() => 0);
    cache.setKeyMappings([testInput({ key: 'key-main-3', number: 3 })], false);
    cache.set('key-main-3', pic('main3'));
    cache.set(cache.getCacheKey(5, true), pic('ads5'));
    expect(cache.getCacheKey(5, true)).toBe('ads_5');
    expect(cache.getForInput(3)).toBe(pic('main3'));
    expect(cache.getForInput(3, true)).toBeUndefined();
    expect(cache.getForInput(5, true)).toBe(pic('ads5'));
    expect(cache.getNumberForKey('key-main-3')).toEqual({ number: 3, isAds: false });
  });
});

describe('ensureThumbnail', () => {
  const withCache = () => {
    const cache = createThumbnailCache(() => 0);
    cache.set('cached-key', pic('by-key'));
    cache.set('ads_7', pic('ads-by-number'));
    return cache;
  };

  it.each([
    ['its own picture', testInput({ key: 'cached-key', thumbnail: pic('own') }), false, pic('own')],
    ['the cached one by key', testInput({ key: 'cached-key' }), false, pic('by-key')],
    ['the cached one by number', testInput({ key: 'x', number: 7 }), true, pic('ads-by-number')],
    [
      'the cached one when its own is no picture',
      testInput({ key: 'cached-key', thumbnail: '/vmix/127.0.0.1:8088/api/?Function=FadeToBlack' }),
      false,
      pic('by-key'),
    ],
  ])('takes %s before asking the server', async (_what, input, isAds, expected) => {
    const fetchSnapshot = vi.fn(() => Promise.resolve(pic('fetched')));
    const cache = withCache();
    const got = await ensureThumbnail(input, isAds, {
      snapshotProxyEnabled: true,
      fetchSnapshot,
      cache,
    });
    expect(got).toBe(expected);
    expect(fetchSnapshot).not.toHaveBeenCalled();
  });

  it('fetches a missing picture once and keeps it in the cache', async () => {
    const fetchSnapshot = vi.fn(() => Promise.resolve('data:image/jpeg;base64,AAAA'));
    const cache = withCache();
    const deps = { snapshotProxyEnabled: true, fetchSnapshot, cache };
    const input = testInput({ key: 'fresh', number: 7 });
    expect(await ensureThumbnail(input, false, deps)).toBe('data:image/jpeg;base64,AAAA');
    expect(await ensureThumbnail(input, false, deps)).toBe('data:image/jpeg;base64,AAAA');
    expect(fetchSnapshot).toHaveBeenCalledTimes(1);
    expect(fetchSnapshot).toHaveBeenCalledWith('fresh');
  });

  it.each([
    ['the server is disabled', false, testInput({ key: 'fresh' }), () => Promise.resolve(pic('x'))],
    ['the input has no key', true, testInput({ key: '' }), () => Promise.resolve(pic('x'))],
    ['the fetch fails', true, testInput({ key: 'fresh' }), () => Promise.reject(new Error('503'))],
    [
      'the answer is no picture',
      true,
      testInput({ key: 'fresh' }),
      () => Promise.resolve('<html>'),
    ],
    [
      'the answer is a data URL of no picture',
      true,
      testInput({ key: 'fresh' }),
      () => Promise.resolve('data:text/html;base64,PGI+'),
    ],
  ])('gives nothing when %s', async (_what, enabled, input, answer) => {
    const cache = withCache();
    const got = await ensureThumbnail(input, false, {
      snapshotProxyEnabled: enabled,
      fetchSnapshot: vi.fn(answer),
      cache,
    });
    expect(got).toBeUndefined();
    expect(cache.get('fresh', Infinity)).toBeUndefined();
  });

  it.each([
    ['ads_input_3', undefined, true],
    ['key-1', { source: 'vmix_ads' }, true],
    ['key-1', { source: 'vmix_main' }, false],
  ])('counts %s (%o) as ads: %s', (value, input, ads) => {
    expect(isAdsInput(value, input)).toBe(ads);
  });
});
