/** The last part of a path, for "/" and "\\" separators. */
export function fileName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut >= 0 ? path.slice(cut + 1) : path;
}

/** A folder path as a file URL for the system browser; Windows paths get "file:///" and "/". */
export function folderUrl(path: string): string {
  return path.startsWith('/') ? `file://${path}` : `file:///${path.replace(/\\/g, '/')}`;
}
