import { Component, type ErrorInfo, type ReactNode } from 'react';

export const UI_ERROR_TITLE = 'Stagora — UI error';

interface Props {
  children: ReactNode;
  /** Defaults to reloading the page. */
  onReload?: () => void;
}

interface State {
  error: unknown;
  failed: boolean;
  componentStack: string;
}

function describe(error: unknown): { message: string; stack: string } {
  if (error instanceof Error)
    return { message: error.message || error.name, stack: error.stack ?? '' };
  try {
    return { message: typeof error === 'string' ? error : JSON.stringify(error), stack: '' };
  } catch {
    return { message: String(error), stack: '' };
  }
}

/** Last line of defence: shows what broke instead of a blank window. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: undefined, failed: false, componentStack: '' };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ui] render error', error, info.componentStack);
    this.setState({ componentStack: info.componentStack ?? '' });
  }

  private reload = () => {
    if (this.props.onReload) this.props.onReload();
    else window.location.reload();
  };

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { message, stack } = describe(this.state.error);
    return (
      <div className="crash" role="alert" data-testid="ui-error">
        <h1>{UI_ERROR_TITLE}</h1>
        <p className="crash-message" data-testid="ui-error-message">
          {message}
        </p>
        <button
          type="button"
          className="btn primary"
          onClick={this.reload}
          data-testid="ui-error-reload"
        >
          Reload
        </button>
        <h2>Stack</h2>
        <pre data-testid="ui-error-stack">{stack || '(no stack)'}</pre>
        <h2>Component stack</h2>
        <pre data-testid="ui-error-component-stack">
          {this.state.componentStack.replace(/^\n+/, '') || '(no component stack)'}
        </pre>
      </div>
    );
  }
}
