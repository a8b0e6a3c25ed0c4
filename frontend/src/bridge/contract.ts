// The contract between the page and the backend: every operation the backend registers, with
// its positional arguments and its result, and every event either side emits, with its value.
// A test (`__tests__/contract.test.ts`) reads the backend's operation table and emit calls and
// keeps this list equal to them. Records come from `model/`; a record of a subsystem that is not
// built yet is `Pending` until its shape lands with it.
import type { HostDialogRequest } from './hostDialogRequest';
import type { Config } from '../model/config';
import type { LogEntry, LogPaths } from '../model/logs';
import type { CueItem, Plan } from '../model/plan';
import type { WebCtrlFire, WebCtrlStatus } from '../model/remote';
import type { InstallProgress, UpdateInfo } from '../model/update';
import type { VmixInput } from '../model/vmix';

/** A record of a subsystem not built yet (MIDI, PTZ, exports): its keys are fixed when it lands. */
export type Pending = Record<string, unknown>;

/** `SendVmixCommand`'s instance: "main" selects vmix_main, any other text vmix_ads. */
export type VmixTarget = 'main' | 'ads';

/** GetVmixMode(instance): how the instance is reached, read from config.yaml. */
export interface VmixMode {
  mode: 'mock' | 'live';
  mock_file: string;
  enabled: boolean;
  ip: string;
  port: number;
}

/** CaptureThumbnailForInput(number, key): the input's picture, 320 wide, and when it was taken. */
export interface CapturedThumbnail {
  thumbnail: string;
  inputNumber: number;
  inputKey: string;
  /** RFC 3339, local time */
  timestamp: string;
}

/** EmbeddedThumbStatus(): whether the thumbnail server runs here and ffmpeg is there. */
export interface EmbeddedThumbStatus {
  active: boolean;
  ffmpeg: boolean;
}

type Op<A extends unknown[], R = void> = { args: A; result: R };

/** Operations by name. `void` results resolve with nothing; a failure rejects with its message. */
export interface Operations {
  // plan documents
  CreateNewPlan: Op<[name: string], Plan>;
  LoadPlanFromPath: Op<[path: string], Plan>;
  LoadPlanForAppend: Op<[path: string], Plan>;
  QuickSave: Op<[plan: Plan]>;
  SavePlanToPath: Op<[plan: Plan, path: string]>;
  ClosePlan: Op<[plan: Plan], boolean>;
  /** "" when cancelled. */
  ShowOpenDialog: Op<[], string>;
  ShowSaveDialog: Op<[defaultName: string], string>;
  ShowAppendDialog: Op<[], string>;
  GetRecentFiles: Op<[], string[]>;
  ListPlans: Op<[], string[]>;
  /** The page passes its current plan so that the close and quit questions save what is shown. */
  MarkPlanAsModified: Op<[plan?: Plan]>;
  DuplicatePlan: Op<[plan: Plan, newName: string], Plan>;
  LoadPlan: Op<[fileName: string], Plan>;
  SavePlan: Op<[plan: Plan, fileName: string]>;
  OpenFileFromOS: Op<[path: string]>;
  GetCurrentFilePath: Op<[], string>;
  SetCurrentFilePath: Op<[path: string]>;
  HasUnsavedChanges: Op<[], boolean>;
  // cues and timeline
  AddCue: Op<[plan: Plan, cue: CueItem], Plan>;
  UpdateCue: Op<[plan: Plan, cueId: string, cue: CueItem], Plan>;
  DeleteCue: Op<[plan: Plan, cueId: string], Plan>;
  ReorderCues: Op<[plan: Plan, from: number, to: number], Plan>;
  RecalculateTimeline: Op<[plan: Plan], Plan>;
  // logo
  /** The chosen SVG's text, "" when cancelled. */
  UploadLogoSVG: Op<[], string>;
  ClearCustomLogo: Op<[]>;
  GetDefaultAppLogo: Op<[], string>;
  ProcessLogoForExport: Op<[svg: string], Record<string, string>>;
  // shell, configuration, logging, updates
  SetStayAwakeActive: Op<[active: boolean]>;
  GetStayAwakeActive: Op<[], boolean>;
  /** Opens a web or mail address in the system browser, or a "file://" folder. */
  BrowserOpenURL: Op<[url: string]>;
  LoadConfig: Op<[], Config>;
  SaveConfig: Op<[config: Config]>;
  LogMessage: Op<[message: string]>;
  LogEvent: Op<[category: string, message: string]>;
  GetCommandLog: Op<[], LogEntry[]>;
  ClearCommandLog: Op<[]>;
  GetLogPaths: Op<[], LogPaths>;
  GetRecentLogEntries: Op<[count: number], string[]>;
  UpdateLoggingSettings: Op<[commandLogging: boolean, playbackLogging: boolean]>;
  TestLogging: Op<[]>;
  CheckForUpdates: Op<[], UpdateInfo>;
  GetCurrentVersion: Op<[], string>;
  InstallUpdate: Op<[]>;
  // vMix link
  SendVmixCommand: Op<[target: VmixTarget, fn: string, params: Record<string, string>]>;
  SwitchToCamera: Op<[camera: number]>;
  ExecuteCue: Op<[cue: CueItem]>;
  GetVmixInputs: Op<[instance: VmixTarget], VmixInput[]>;
  TestVmixConnection: Op<[instance: VmixTarget], boolean>;
  GetVmixStatus: Op<[], Record<VmixTarget, boolean>>;
  GetPreviewImage: Op<[input: string, size: number], string>;
  GetVmixMode: Op<[instance: VmixTarget], VmixMode>;
  SetMockMode: Op<[instance: VmixTarget, on: boolean, filePath: string]>;
  /** "" when cancelled. */
  SelectMockFile: Op<[], string>;
  SaveVmixStateAsMockEnhanced: Op<
    [
      instance: VmixTarget,
      fetchDurations: boolean,
      durations: Record<string, Record<string, number>>,
    ],
    string
  >;
  SaveVmixStateAsMock: Op<[instance: VmixTarget]>;
  LoadMockFileEnhanced: Op<[path: string], Pending>;
  GetMockInputs: Op<[instance: VmixTarget], VmixInput[]>;
  StartVmixActs: Op<[host: string]>;
  StopVmixActs: Op<[]>;
  RefreshVmixActs: Op<[]>;
  /** Resolves with the HTTP status code. */
  SendHTTPRequest: Op<[method: string, url: string, body: string, contentType: string], number>;
  SendLetVizCommand: Op<[command: string, params: Record<string, string>]>;
  TestLetVizConnection: Op<[], boolean>;
  GetLetVizCommands: Op<[], Pending[]>;
  // thumbnails
  EmbeddedThumbServerActive: Op<[], boolean>;
  EmbeddedThumbStatus: Op<[], EmbeddedThumbStatus>;
  GetLocalIPv4: Op<[], string>;
  /** The thumbnail server's JSON text of the list's items. */
  ListItemsFromThumbServer: Op<[inputKey: string], string>;
  /** "data:image/jpeg;base64,…" */
  FetchListItemThumb: Op<[inputKey: string, itemIndex: number], string>;
  FetchSnapshotFromProxy: Op<[inputKey: string], string>;
  FetchSnapshotFromProxyWithSize: Op<[inputKey: string, size: number], string>;
  CaptureThumbnailForInput: Op<[inputNumber: number, inputKey: string], CapturedThumbnail>;
  RefreshAllThumbnailsInPlan: Op<[plan: Plan], Plan>;
  TestSnapshotProxy: Op<[]>;
  // remote control
  StartWebController: Op<[], WebCtrlStatus>;
  StopWebController: Op<[], WebCtrlStatus>;
  GetWebControllerStatus: Op<[], WebCtrlStatus>;
  /** A PNG as "data:image/png;base64,…" */
  GetWebControllerQR: Op<[text: string], string>;
  SetWebControllerSurface: Op<[surfaceJson: string], WebCtrlStatus>;
  MixerMeters: Op<[], Record<string, [number, number]>>;
  // devices
  MidiStatus: Op<[], Pending>;
  MidiSaveMaps: Op<[maps: Pending[]], Pending>;
  MidiLearn: Op<[action: string]>;
  MidiCancelLearn: Op<[]>;
  MidiSetSpeed: Op<[speed: number]>;
  MidiSetPTZCam: Op<[camera: string]>;
  MidiSetMonitor: Op<[on: boolean]>;
  MidiExport: Op<[], string>;
  MidiImport: Op<[], Pending>;
  ControllerInput: Op<[event: Pending]>;
  GetPTZList: Op<[], Pending>;
  PTZSend: Op<[command: Pending]>;
  SavePTZCameras: Op<[cameras: Pending[]]>;
  SavePTZFavs: Op<[favourites: string[]]>;
  SavePTZVmixMarks: Op<[marks: Pending[]]>;
  GetPTZCameras: Op<[], Pending[]>;
  // exports
  ShowCSVExportDialog: Op<[defaultName: string], string>;
  SaveCSVToPath: Op<[content: string, path: string]>;
  ExportPlanCSV: Op<[plan: Plan, path: string]>;
  ShowExportDialog: Op<[defaultName: string], string>;
  ExportPlanPDF: Op<[data: Pending], Pending>;
  ShowPDFExportDialog: Op<[defaultName: string], string>;
  ShowHTMLExportDialog: Op<[defaultName: string], string>;
  SaveHTMLToPath: Op<[content: string, path: string]>;
  ExportPlanHTML: Op<[plan: Plan, withThumbnails: boolean, language: string, size: number], string>;
  ShowCompanionExportDialog: Op<[defaultName: string], string>;
  SaveCompanionConfigToPath: Op<[content: string, path: string]>;
  // registered only in end-to-end runs (CUVELO_E2E=1): makes the backend emit an event
  EmitTestEvent: Op<[name: string, value: unknown]>;
}

export type OpName = keyof Operations;
export type OpArgs<K extends OpName> = Operations[K]['args'];
export type OpResult<K extends OpName> = Operations[K]['result'];

/** Events from the backend, by name, with the value each carries (`void`: none). */
export interface BackendEvents {
  'current-file-changed': string;
  'plan-modified': void;
  'file-saved': string;
  'file-loaded': string;
  'file-opened': Plan;
  'recent-files-updated': string[];
  /** A second start or the operating system asked to open a plan; the backend opens it. */
  'open-file': string;
  'update:install': InstallProgress;
  /** The activity feed's changed values ("Input:3" → "1", …). */
  'vmix-acts': Record<string, string>;
  /** The activity feed reached or lost the main vMix. */
  'vmix-acts-link': { host: string; connected: boolean };
  'webctrl-status': WebCtrlStatus;
  'webctrl-fire': WebCtrlFire;
  'midi-activity': unknown;
  'midi-learned': unknown;
  /** A MIDI mapping fired a plan action ("plan.toggle", "plan.cue" with the cue number, …). */
  'midi-plan': { action: string; param?: string | number };
  'midi-ptzcam': unknown;
  // the browser host, which has no window of its own
  'host-dialog': HostDialogRequest;
  'host-dialog-closed': { id: string };
  'host-show-window': void;
  'host-open-url': string;
}

/** Events from the page to the backend. */
export interface PageEvents {
  /** Once, when the main view has mounted: the backend then opens a remembered start-up file. */
  'dom-ready': void;
  'open-file': string;
}

export type BackendEventName = keyof BackendEvents;
export type PageEventName = keyof PageEvents;

/** Every event a page listener may hear: the backend's and the page's own emits. */
export type Events = BackendEvents & PageEvents;
export type EventName = keyof Events;
export type EventValue<E extends EventName> = Events[E];

/** The value argument of `emit`: none for an event without a value. */
export type EmitArgs<E extends PageEventName> = PageEvents[E] extends void ? [] : [PageEvents[E]];

/**
 * What `on` hands a listener. A value-less event calls it with nothing; a value that arrives
 * anyway is still passed, so listeners of value-less events simply ignore their argument.
 */
export type Listener<E extends EventName> = (value: EventValue<E>) => void;
