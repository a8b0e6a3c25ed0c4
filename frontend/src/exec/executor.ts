// The contract between what fires commands (timeline rows, the cue editor, shortcuts, tablets,
// auto-playback) and the one executor that sends them.
import type { ToastPlacement } from '../ui/Toast';
import type { LetVizCommand, VmixCommand } from '../model/plan';
import type { VmixParams } from '../vmix/VmixApiService';

/** A command as it is fired: the stored record, possibly with only some of its fields. */
export type ExecCommand = Partial<VmixCommand> & { params?: Record<string, unknown> };

/**
 * The road a successful run took: "mock" (nothing sent), "http" (a generic HTTP request, with
 * its status), "service" (the page's vMix client, its reply text in `result`), "backend"
 * (`SendVmixCommand`) or "layout" (a line break or caption, never sent).
 */
export type ExecMethod = 'mock' | 'http' | 'service' | 'backend' | 'layout';

export interface ExecResult {
  success: true;
  method: ExecMethod;
  status?: number;
  result?: unknown;
}

/** Where the toasts of one fire appear; row buttons default to the bottom right. */
export interface FireOptions {
  placement?: ToastPlacement;
}

/** The quick actions on a command's thumbnail, sent straight to vMix. */
export type QuickAction = 'Restart' | 'PlayPause' | 'NextItem' | 'PreviousItem';

export interface Executor {
  /**
   * Runs one stored command; rejects (after its error toast) when it failed. Its toasts sit
   * top left unless `placement` says otherwise.
   */
  execute(command: ExecCommand, options?: FireOptions): Promise<ExecResult>;
  /**
   * A button of a row as the operator pressed it: line breaks alert, LED-wall commands go to
   * the wall, everything else through `execute`, each with its toasts. Never rejects.
   */
  fire(item: ExecCommand | LetVizCommand, options?: FireOptions): Promise<void>;
  /** A thumbnail's quick action for the command's input. Never rejects. */
  quickAction(fn: QuickAction, command: ExecCommand, options?: FireOptions): Promise<void>;
  /** One vMix function to the main instance, no audio handling, no mock check. */
  rawSend(fn: string, params?: VmixParams): Promise<void>;
  /** One LED-wall command. */
  ledWallSend(command: LetVizCommand): Promise<void>;
}
