import { useEffect, useState } from 'react';
import { useI18n } from '../../i18n/I18n';
import { openExternal } from '../../ui/openExternal';
import { useServices } from '../../ui/services';
import type { InstallProgress } from '../../model/update';
import { currentPlatform, downloadLink, type UpdateInfo } from './updateInfo';

export type { InstallProgress };

function toProgress(value: unknown): InstallProgress | null {
  if (typeof value !== 'object' || value === null) return null;
  const { phase, message } = value as { phase?: unknown; message?: unknown };
  if (typeof phase !== 'string') return null;
  return { phase, message: typeof message === 'string' ? message : '' };
}

/**
 * An installation of a newer version as the update bar and the settings show it: the phases
 * of "update:install", the install or download action, and the texts of the phases.
 */
export function useUpdateInstall() {
  const { bridge } = useServices();
  const { t } = useI18n();
  const [progress, setProgress] = useState<InstallProgress | null>(null);

  useEffect(
    () =>
      bridge.on('update:install', (value) => {
        const next = toProgress(value);
        if (next) setProgress(next);
      }),
    [bridge],
  );

  /** "error" and "fallback" end an installation with the app still running. */
  const failed = progress?.phase === 'error' || progress?.phase === 'fallback';
  const running = progress !== null && !failed;
  const phaseTexts: Record<string, string> = {
    download: t('app.updatePhaseDownload'),
    verify: t('app.updatePhaseVerify'),
    install: t('app.updatePhaseInstall'),
    relaunch: t('app.updatePhaseRestart'),
  };
  const phaseText = progress ? (phaseTexts[progress.phase] ?? progress.phase) : '';

  /** Opens this system's download of the version in the system browser. */
  const download = (info: UpdateInfo) => {
    const link = downloadLink(info, currentPlatform());
    if (link) void openExternal(bridge, link).catch(() => undefined);
  };

  /** Installs in place; on Linux there is no installer, so the download opens instead. */
  const install = (info: UpdateInfo) => {
    if (currentPlatform() === 'linux') {
      download(info);
      return;
    }
    setProgress({ phase: 'download', message: '' });
    bridge.call('InstallUpdate').catch((error: unknown) =>
      setProgress({
        phase: 'error',
        message: error instanceof Error ? error.message : String(error),
      }),
    );
  };

  return {
    progress,
    failed,
    running,
    phaseText,
    install,
    download,
    reset: () => setProgress(null),
  };
}
