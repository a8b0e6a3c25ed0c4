// The surface document the desktop UI hands to the server, and the mixer snapshot of /api/mixer,
// as far as the tablet page reads them. Every field is optional here: the page must survive a
// surface from an older or newer desktop build.

export interface SurfaceElement {
  type: string;
  id?: string;
  label?: string;
  sub?: string;
  color?: string;
  textColor?: string;
  thumb?: string | null;
  alt?: boolean;
  key?: string;
  ovl?: { channel: number; key: string };
  wide?: boolean;
  toggleId?: string;
  value?: number;
  on?: boolean;
}

export interface MixerOptions {
  buses?: string;
  inputs?: boolean;
  groups?: { id: string; keys: string[] }[];
}

export interface SurfacePage {
  id?: string;
  name?: string;
  type?: string;
  size?: string;
  cols?: number;
  buttons?: SurfaceElement[];
  mixer?: MixerOptions;
}

export interface Surface {
  planName?: string;
  i18n?: Record<string, string>;
  pages?: SurfacePage[];
}

export type ViewKind = 'buttons' | 'mixer' | 'ptz';

export interface ViewPage {
  kind: ViewKind;
  name: string;
  size: string;
  cols?: number;
  elements: SurfaceElement[];
  page: SurfacePage;
}

export interface MixerChannel {
  id: string;
  name?: string;
  volume?: number;
  muted?: boolean;
  m1?: number;
  m2?: number;
  number?: number;
  key?: string;
  used?: boolean;
}

export interface MixerSource {
  number: number;
  title?: string;
  type?: string;
  key?: string;
}

export interface MixerOutput {
  type: string;
  number: number;
  source?: string;
}

export interface MixerSnapshot {
  ok: boolean;
  program?: number;
  preview?: number;
  overlays?: { number: number; input: number; preview?: boolean }[] | null;
  sources?: MixerSource[] | null;
  master?: MixerChannel;
  buses?: MixerChannel[] | null;
  inputs?: MixerChannel[] | null;
  outputs?: MixerOutput[] | null;
  transport?: Partial<Record<TransportFlag, boolean>>;
  sampling?: number;
}

export type TransportFlag = 'recording' | 'streaming' | 'external' | 'multicorder' | 'fullscreen';
