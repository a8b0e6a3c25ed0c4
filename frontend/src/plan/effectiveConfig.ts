import type { Config } from '../model/config';
import type { PlanHeader } from '../model/plan';

/**
 * Values the UI always runs with, whatever the file says: the main instance
 * on, thumbnails through the proxy, always shown. Applied after every load and
 * save, so every save from the UI writes them back.
 */
export function withForcedValues(config: Config): Config {
  return {
    ...config,
    vmix_main: { ...config.vmix_main, enabled: true },
    snapshot_proxy_enabled: true,
    show_thumbnails: true,
    thumbnail_mode: 'always',
  };
}

/**
 * Every address the UI falls back to is this machine: a guessed LAN address would be somebody
 * else's computer.
 */
const THIS_MACHINE = '127.0.0.1';

/** The record the UI works with when the backend gives none or cannot be read. */
export function fallbackConfig(language = 'DE', theme = 'light'): Config {
  return withForcedValues({
    language,
    media_path: '',
    theme,
    live_grafik_column_name: '',
    vmix_main: {
      ip: THIS_MACHINE,
      port: 8088,
      enabled: true,
      use_mock_file: false,
      mock_file_path: '',
    },
    vmix_ads: {
      ip: THIS_MACHINE,
      port: 8088,
      enabled: false,
      use_mock_file: false,
      mock_file_path: '',
    },
    letviz: { ip: THIS_MACHINE, port: 12400, enabled: false },
    edit_password: '',
    auto_backup: false,
    snapshot_proxy_enabled: true,
    hide_thumbnail_hint: false,
    snapshot_proxy_host: '',
    snapshot_proxy_port: 8098,
    show_thumbnails: true,
    thumbnail_mode: 'always',
    thumbnail_cache_duration: 300000,
    auto_calculate_duration: false,
    default_image_duration: 5,
    default_drag_transition: 'Cut',
    auto_restart_before_playback: false,
    audio_fade_enabled: false,
    audio_fade_volume: 100,
    audio_fade_duration: 1000,
    audio_bus_enabled: false,
    audio_bus_default: 'M',
    last_used_directory: '',
    recent_files: [],
    enable_command_logging: true,
    enable_playback_logging: false,
    keyboard_shortcuts_enabled: true,
    overlay_auto_switch: false,
    web_controller_port: 8570,
    web_controller_pin: '',
    web_controller_enabled: false,
  });
}

/** The settings with the open plan's four overrides applied. */
export function effectiveConfig(config: Config, header: PlanHeader | undefined): Config {
  if (!header) return config;
  const result = { ...config };
  if (header.autoRestartBeforePlayback !== undefined)
    result.auto_restart_before_playback = header.autoRestartBeforePlayback;
  if (header.defaultDragTransition) result.default_drag_transition = header.defaultDragTransition;
  if (header.defaultImageDuration) result.default_image_duration = header.defaultImageDuration;
  if (header.live_grafik_column_name)
    result.live_grafik_column_name = header.live_grafik_column_name;
  return result;
}

/** Refresh period of the vMix state in ms; null when only manual refreshes run. */
export function refreshPeriodMs(config: Config): number | null {
  const period = config.thumbnail_cache_duration ?? 300000;
  return period < 10000 ? null : period;
}
