// vMix state as the UI sees it: the backend's input record (GetVmixInputs, mock
// files) and the UI reader's state record (VmixApiService.fetchVmixData).

export interface VmixListItem {
  index: number;
  source: string;
  name: string;
  selected?: boolean;
  duration?: number;
}

/** A text field of a title input (`<text index="0" name="Headline.Text">…</text>`). */
export interface VmixTextField {
  index: number;
  name: string;
  value: string;
}

/** One input. The UI reader fills every field; backend records carry the first ten. */
export interface VmixInput {
  key: string;
  number: number;
  type: string;
  title: string;
  state: string;
  duration: number;
  position: number;
  volume: number;
  muted: boolean;
  thumbnail?: string;
  items?: VmixListItem[];
  /** A title's text fields, in document order; SetText names one by `name`. */
  textFields?: VmixTextField[];
  shortTitle?: string;
  solo?: boolean;
  loop?: boolean;
  balance?: number;
  selectedIndex?: number;
  isActive?: boolean;
  isPreview?: boolean;
  _rawXml?: string;
}

export interface VmixOverlay {
  number: number;
  input: string;
  active: boolean;
}

export interface VmixOutput {
  type: string;
  number: number;
  source: string;
  inputNumber: number | null;
  ndi: boolean;
  omt: boolean;
  srt: boolean;
}

export interface VmixReplayState {
  active: boolean;
  recording: boolean;
  camCount: number;
  cameraA: number;
  events: number;
}

export interface VmixState {
  version: string;
  edition: string;
  active: string;
  preview: string;
  recording: boolean;
  streaming: boolean;
  external: boolean;
  multiCorder: boolean;
  fadeToBlack: boolean;
  inputs: VmixInput[];
  overlays: VmixOverlay[];
  outputs: VmixOutput[];
  audio: { master: { volume: number; muted: boolean } | null };
  replay: VmixReplayState;
}

export type VmixInstance = 'main' | 'ads';
