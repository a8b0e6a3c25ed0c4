import { fileName } from '../ui/paths';

export { fileName, folderUrl } from '../ui/paths';

/** The file name without a ".cuvelo" or ".yaml" ending (any case). */
export function planNameFromPath(path: string): string {
  return fileName(path).replace(/\.(cuvelo|yaml)$/i, '');
}

/** The file name without a ".yaml" or ".yml" ending, as the plan-name dialog offers it. */
export function yamlBaseName(path: string): string {
  return fileName(path).replace(/\.(yaml|yml)$/i, '');
}

/** The window title: the open file (with " •" while modified), else the product. */
export function documentTitle(path: string, modified: boolean): string {
  if (!path) return 'Cuvelo - Stagora';
  return `Cuvelo - ${fileName(path)}${modified ? ' •' : ''}`;
}
