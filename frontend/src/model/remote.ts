/** The server's state as the web controller operations and the "webctrl-status" event report it. */
export interface WebCtrlStatus {
  running: boolean;
  port: number;
  urls: string[] | null;
  version: number;
  pinSet: boolean;
}

/** A press on the tablet page ("webctrl-fire"). */
export interface WebCtrlFire {
  buttonId: string;
  value?: number;
  alt?: string;
}
