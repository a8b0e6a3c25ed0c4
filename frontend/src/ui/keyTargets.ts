/**
 * Whether the key goes to an open dialog (settings, plan data …): keys typed there belong to
 * the dialog, so vMix shortcuts stay quiet; the file shortcuts still work.
 */
export function isInDialog(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[aria-modal="true"]') !== null;
}

/**
 * Whether typing goes into a field, where no shortcut may fire. A drop-down counts: a letter
 * typed there jumps to an option ("C" to "Camera 2") and must not cut on air.
 */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const type = (target as HTMLInputElement).type;
  return !['checkbox', 'radio', 'button', 'submit', 'range', 'color', 'file'].includes(type);
}
