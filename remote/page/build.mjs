// Builds the tablet page into one self-contained HTML file (dist/index.html): the script is
// bundled and minified, then script and styles are written inline, so the page makes no request
// of its own for them and the program serves it as a single asset.
//   node remote/page/build.mjs
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { rolldown } from 'rolldown';

const here = dirname(fileURLToPath(import.meta.url));

const bundle = await rolldown({ input: join(here, 'src/main.ts'), logLevel: 'warn' });
const { output } = await bundle.generate({ format: 'iife', minify: true });
await bundle.close();
// A "</script" inside a string of the bundle would end the inline script early.
const script = output[0].code.replace(/<\/script/gi, '<\\/script');
const style = (await readFile(join(here, 'src/style.css'), 'utf8')).replace(/<\/style/gi, '');
const template = await readFile(join(here, 'index.html'), 'utf8');

const fill = (text, marker, content) => {
  const re = new RegExp(`/\\* inline:${marker} \\*/`);
  if (!re.test(text)) throw new Error(`index.html lacks the ${marker} marker`);
  return text.replace(re, () => content);
};
const html = fill(fill(template, 'style', style), 'script', script);

await mkdir(join(here, 'dist'), { recursive: true });
await writeFile(join(here, 'dist/index.html'), html);
console.log(`tablet page: dist/index.html, ${html.length} bytes`);
