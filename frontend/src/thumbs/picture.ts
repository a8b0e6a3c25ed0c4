// The one rule for pictures that come from a plan, a mock file, a drop or any other text: only a
// base64 data URL of an image is ever handed to an <img>. Anything else is a URL the page would
// load by showing it: "/vmix/<host>/api/?Function=FadeToBlack" goes out through the same-origin
// pass-through with the access cookie, "http://…" reaches any address, and "data:text/html" or
// "javascript:" are no pictures at all. Every writer of this program stores the data URL form
// (the backend's thumbnail operations, mock files, the logo), so nothing real is lost.

/**
 * "data:image/<type>;base64," and nothing but Base64 after it. An image in an <img> runs no
 * script and loads nothing further (an SVG included), so the type need not be narrowed.
 */
const DATA_PICTURE = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]*={0,2}$/i;

/** Whether `value` may be shown as a picture. */
export function isSafePicture(value: unknown): value is string {
  return typeof value === 'string' && value.length > 0 && DATA_PICTURE.test(value);
}

/** `value` when it may be shown as a picture, else undefined (the view shows its placeholder). */
export function safePicture(value: unknown): string | undefined {
  return isSafePicture(value) ? value : undefined;
}

/** An SVG document as a picture: the data URL form `isSafePicture` accepts. */
export function svgPicture(svg: string): string {
  const bytes = new TextEncoder().encode(svg);
  let binary = '';
  // In slices: spreading a whole logo of some 100 KB into one call overflows the argument list.
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return `data:image/svg+xml;base64,${btoa(binary)}`;
}

/** A command's picture: its own, else its input's; neither when neither may be shown. */
export function commandPicture(
  command: { thumbnail?: string },
  input: { thumbnail?: string } | undefined,
): string | undefined {
  return safePicture(command.thumbnail) ?? safePicture(input?.thumbnail);
}
