import type { UpdateInfo } from '../../model/update';

export type { UpdateInfo };

export type Platform = 'windows' | 'windows-arm' | 'linux' | 'mac';

export function currentPlatform(userAgent = navigator.userAgent): Platform {
  if (/Windows/i.test(userAgent)) return /ARM|aarch64/i.test(userAgent) ? 'windows-arm' : 'windows';
  if (/Mac OS|Macintosh/i.test(userAgent)) return 'mac';
  return 'linux';
}

/** The download address for this machine's system. */
export function downloadLink(info: UpdateInfo, platform: Platform): string {
  switch (platform) {
    case 'windows-arm':
      return info.winarm || info.win || '';
    case 'windows':
      return info.win || '';
    case 'linux':
      return info.linux || info.mac || '';
    case 'mac':
      return info.mac || '';
  }
}
