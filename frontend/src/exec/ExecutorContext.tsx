import { createContext, useContext, type ReactNode } from 'react';
import type { AnswerWatch } from '../vmix/answerWatch';
import type { TallyStore } from '../vmix/tallyStore';
import type { Executor } from './executor';

export interface ExecutionServices {
  executor: Executor;
  tally: TallyStore;
  /** How fast the main vMix answers the executor's sends; absent in views tested alone. */
  answers?: AnswerWatch;
}

const ExecutionContext = createContext<ExecutionServices | null>(null);

export function ExecutionProvider({
  value,
  children,
}: {
  value: ExecutionServices;
  children: ReactNode;
}) {
  return <ExecutionContext.Provider value={value}>{children}</ExecutionContext.Provider>;
}

export function useExecution(): ExecutionServices {
  const value = useContext(ExecutionContext);
  if (!value) throw new Error('useExecution needs an <ExecutionProvider>');
  return value;
}
