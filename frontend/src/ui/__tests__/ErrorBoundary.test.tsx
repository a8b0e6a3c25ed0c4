import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from '../ErrorBoundary';

function Bomb(): never {
  throw new Error('cue list corrupted');
}

describe('ErrorBoundary', () => {
  it('shows the title, message, both stacks and a working Reload button', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onReload = vi.fn();
    render(
      <ErrorBoundary onReload={onReload}>
        <main>
          <Bomb />
        </main>
      </ErrorBoundary>,
    );

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Stagora — UI error');
    expect(screen.getByTestId('ui-error-message').textContent).toBe('cue list corrupted');
    const stack = screen.getByTestId('ui-error-stack');
    const componentStack = screen.getByTestId('ui-error-component-stack');
    expect(stack.tagName).toBe('PRE');
    expect(stack.textContent).toContain('cue list corrupted');
    expect(componentStack.tagName).toBe('PRE');
    expect(componentStack.textContent).toContain('Bomb');

    fireEvent.click(screen.getByRole('button', { name: 'Reload' }));
    expect(onReload).toHaveBeenCalledOnce();
  });

  it('renders its children while nothing fails', () => {
    render(
      <ErrorBoundary>
        <p>rundown</p>
      </ErrorBoundary>,
    );
    expect(screen.getByText('rundown')).toBeTruthy();
    expect(screen.queryByTestId('ui-error')).toBeNull();
  });
});
