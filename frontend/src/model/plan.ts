// The plan records as they travel over the bridge (JSON keys). Keys the backend
// does not know (marked "UI only") are dropped whenever a plan passes through it.

export interface BasisDatenField {
  label: string;
  value: string;
  placeholder?: string;
  type?: string;
}

export interface DynamicContact {
  name: string;
  icon: string;
  felder: BasisDatenField[];
}

export interface Contact {
  produktion: string;
  quillan: string;
  ithotline: string;
  ansprechpartner: string;
  tonvip: string;
  tontarvel: string;
}

export interface ShowOverlay {
  channel: number;
  active: boolean;
  mode: string;
  inputKey?: string;
}

export interface ControllerGroup {
  id: string;
  name: string;
  keys: string[];
  volume?: number;
  fadeMs?: number;
}

export interface PlanHeader {
  sendung: string;
  live_grafik_column_name: string;
  prod_nr: string;
  version: string;
  datum: string;
  von: string;
  bis: string;
  laenge: string;
  termine: string[];
  kontakt1?: Contact;
  kontakt2?: Contact;
  custom_logo: string;
  basisDatenExtra?: BasisDatenField[];
  kontakte?: DynamicContact[];
  created?: string;
  modified?: string;
  showOverlays?: ShowOverlay[];
  autoRestartBeforePlayback?: boolean;
  defaultDragTransition?: string;
  defaultImageDuration?: number;
  /** input key (or number as text) → item index as text → milliseconds */
  videoListDurations?: Record<string, Record<string, number>>;
  controllerGroups?: ControllerGroup[];
  webControllerEnabled?: boolean;
  categoryLabels?: Record<string, string>;
}

export interface Banner {
  enabled: boolean;
  media: string;
  duration: number;
  type: string;
  text: string;
}

export interface VmixCommand {
  id: string;
  name: string;
  vmixCommand: string;
  vmixInput: string;
  vmixInputData?: unknown;
  params?: Record<string, unknown>;
  description: string;
  category: string;
  apiCall: string;
  created: string;
  thumbnail?: string;
  inputTitle?: string;
  inputDuration?: number;
  inputKey?: string;
  savedDurationMs?: number;
  /**
   * The command's own audio around its transition, stored with it. Absent: the command follows
   * the settings; `enabled` false opts it out of them. Absent fields take the settings' values.
   * Volume 0-100 and duration in ms are whole numbers (the backend refuses fractions).
   */
  audioFade?: { enabled?: boolean; volume?: number; duration?: number };
  audioBus?: { enabled?: boolean; value?: string };
  /** Stored: one of the buttons of a transport group for its input. */
  isMultiTransport?: boolean;
  // UI only from here on: dropped whenever the plan passes through the backend.
  transitionOffset?: number;
  multiTransportIcon?: string;
  isTextLink?: boolean;
  isLineBreak?: boolean;
  isTextLabel?: boolean;
  /** A text link's effect takes an input. */
  needsInput?: boolean;
  /** A transport group's members: "vmix", and their input once more. */
  type?: string;
  inputData?: unknown;
}

export interface TransportButton {
  id: string;
  commandId: string;
  name: string;
  icon: string;
  inputNumber?: number;
  inputData?: unknown;
  params?: Record<string, unknown>;
  category: string;
  thumbnail?: string;
  inputTitle?: string;
  inputDuration?: number;
  inputKey?: string;
}

export interface TextLink {
  id: string;
  text: string;
  inputNumber: number;
  inputData?: unknown;
}

export interface LetVizCommand {
  id: string;
  name: string;
  command: string;
  params?: Record<string, unknown>;
  description: string;
  category: string;
  apiCall: string;
  created: string;
}

export interface CueOverlay {
  channel: number;
  inputKey: string;
}

export interface CueItem {
  id: string;
  pos: number;
  laenge: string;
  zeit: string;
  zeit_bis: string;
  live_grafik: string;
  live_grafik_color?: string;
  beitrag: string;
  sendeort: string;
  velmar_tv: string;
  vmix_effect: string;
  vmix_input: string;
  banner?: Banner;
  notes: string;
  technical_notes: string;
  vmixCommands?: VmixCommand[];
  transportButtons?: TransportButton[];
  textLinks?: TextLink[];
  letVizCommands?: LetVizCommand[];
  cueOverlays?: CueOverlay[];
  /** UI only: not stored. */
  aufzeichnung?: string;
  /** UI only: the module a cue was appended from in this run. */
  _appendSource?: string;
  /**
   * Stored: the length was typed by hand. Command edits then leave `laenge` alone; only typing
   * a length or 🧮 (which clears it) changes it.
   */
  manualDuration?: boolean;
}

export interface Plan {
  name: string;
  description: string;
  header: PlanHeader;
  cues: CueItem[];
}
