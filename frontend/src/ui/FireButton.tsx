// Controls that send to vMix or start something on air. A button that keeps the focus after a
// mouse or touch press is pressed again by the next Enter or Space the operator types — a second
// Cut on program. So a pointer press leaves no focus behind; keyboard users still reach the
// button with Tab and press it with Enter or Space, and a held key presses it once.
import type { ButtonHTMLAttributes, KeyboardEvent, MouseEvent, Ref } from 'react';

/**
 * Drops the focus a pointer press gave `event.currentTarget`. A click the keyboard made (Enter,
 * Space) carries no press count (`detail` 0) and keeps the focus where the operator tabbed it.
 */
export function releasePointerFocus(event: MouseEvent<HTMLElement>): void {
  if (event.detail > 0) event.currentTarget.blur();
}

/**
 * Swallows the repeats of a held Enter or Space, which the browser would turn into one more
 * press each. True when the key press was such a repeat.
 */
export function swallowKeyRepeat(event: KeyboardEvent<HTMLElement>): boolean {
  if (!event.repeat || (event.key !== 'Enter' && event.key !== ' ')) return false;
  event.preventDefault();
  return true;
}

export type FireButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & {
  ref?: Ref<HTMLButtonElement>;
};

/** A `<button>` that fires: no focus after a pointer press, one press per held key. */
export function FireButton({ onClick, onKeyDown, type = 'button', ...rest }: FireButtonProps) {
  return (
    <button
      type={type}
      {...rest}
      onClick={(event) => {
        releasePointerFocus(event);
        onClick?.(event);
      }}
      onKeyDown={(event) => {
        if (swallowKeyRepeat(event)) return;
        onKeyDown?.(event);
      }}
    />
  );
}
