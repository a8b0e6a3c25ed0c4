/** One line of the in-memory command log (GetCommandLog). */
export interface LogEntry {
  /** RFC 3339 local time with milliseconds. */
  timestamp: string;
  type: string;
  /** "main", "ads" or "letviz". */
  vmix_type: string;
  command: string;
  message: string;
  success: boolean;
}

/** GetLogPaths: the log folder and the open session log; both empty while no session log is open. */
export interface LogPaths {
  logs: string;
  current: string;
}
