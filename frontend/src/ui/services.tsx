import { createContext, useContext, type ReactNode } from 'react';
import type { Bridge } from '../bridge';
import type { ToastApi } from './Toast';

/** What every view needs from the shell: the backend bridge and the toasts. */
export interface Services {
  bridge: Pick<Bridge, 'kind' | 'call' | 'on' | 'once' | 'emit'> &
    Partial<Pick<Bridge, 'backendLost' | 'onBackendLost'>>;
  notify: ToastApi['show'];
}

const ServicesContext = createContext<Services | null>(null);

export function ServicesProvider({ value, children }: { value: Services; children: ReactNode }) {
  return <ServicesContext.Provider value={value}>{children}</ServicesContext.Provider>;
}

export function useServices(): Services {
  const services = useContext(ServicesContext);
  if (!services) throw new Error('useServices needs a <ServicesProvider>');
  return services;
}

/** The message of a failed bridge call (or anything thrown). */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
