/** The update manifest as CheckForUpdates answers it. */
export interface UpdateInfo {
  version?: string;
  mac?: string;
  win?: string;
  winarm?: string;
  linux?: string;
  notes?: string;
  message?: string;
  message_url?: string;
}

/** One step of an installation, as the "update:install" event reports it. */
export interface InstallProgress {
  phase: string;
  message: string;
}
