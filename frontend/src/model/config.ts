// The settings record as LoadConfig returns it and SaveConfig takes it.

export interface VmixConfig {
  ip: string;
  port: number;
  enabled: boolean;
  use_mock_file: boolean;
  mock_file_path: string;
}

export interface LetVizConfig {
  ip: string;
  port: number;
  enabled: boolean;
}

export interface Config {
  language: string;
  media_path: string;
  theme: string;
  live_grafik_column_name: string;
  vmix_main: VmixConfig;
  vmix_ads: VmixConfig;
  letviz: LetVizConfig;
  edit_password: string;
  auto_backup: boolean;
  snapshot_proxy_enabled: boolean;
  hide_thumbnail_hint: boolean;
  snapshot_proxy_host: string;
  snapshot_proxy_port: number;
  show_thumbnails: boolean;
  thumbnail_mode: string;
  thumbnail_cache_duration: number;
  auto_calculate_duration: boolean;
  default_image_duration: number;
  default_drag_transition: string;
  auto_restart_before_playback: boolean;
  audio_fade_enabled: boolean;
  audio_fade_volume: number;
  audio_fade_duration: number;
  audio_bus_enabled: boolean;
  audio_bus_default: string;
  last_used_directory: string;
  recent_files: string[];
  enable_command_logging: boolean;
  enable_playback_logging: boolean;
  keyboard_shortcuts_enabled: boolean;
  overlay_auto_switch: boolean;
  web_controller_port: number;
  web_controller_pin: string;
  web_controller_enabled: boolean;
}
