/** The last part of a path, for "/" and "\\" separators. */
export function fileName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut >= 0 ? path.slice(cut + 1) : path;
}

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

/** A folder path as a file URL for the system browser. */
export function folderUrl(path: string): string {
  return path.startsWith('/') ? `file://${path}` : `file:///${path.replace(/\\/g, '/')}`;
}
