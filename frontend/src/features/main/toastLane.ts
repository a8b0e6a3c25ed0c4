/** The CSS variables the toasts' lane is drawn from (styles.css, `.toasts-lane`). */
export const TOAST_LANE_VARS = [
  '--toast-lane-top',
  '--toast-lane-bottom',
  '--toast-lane-right',
  '--toast-lane-width',
] as const;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Space between the lane and what it must leave free. */
const GAP = 12;
/** Narrower than this a toast's words wrap into a column; the lane takes more room then. */
const MIN_WIDTH = 240;

export interface LaneParts {
  /** The main area below the header bar. */
  area: Box;
  /** The timeline's scrolling rows (below its toolbar), when a plan is open. */
  rows?: Box;
  /** The timeline's footer (total length, link state). */
  footer?: Box;
  /** The side panel, when the layout shows one. */
  side?: Box;
  /** The rows' first text column without buttons (place and notes), when a plan is open. */
  textColumns?: Box;
}

/**
 * Where the toasts go: over the side panel, or without one over the rows' text columns, from
 * the top of the rows down to just above the footer. Nothing of the header bar or the
 * timeline's toolbar lies inside, nor any column of a row that holds buttons.
 */
export function toastLane(
  parts: LaneParts,
  viewport: { width: number; height: number },
): { top: number; bottom: number; right: number; width: number } {
  const { area, rows, footer, side, textColumns } = parts;
  const rightEdge = side?.right ?? area.right;
  const leftEdge = side?.left ?? textColumns?.left ?? rightEdge - MIN_WIDTH - 2 * GAP;
  const top = Math.max(rows?.top ?? area.top, area.top) + GAP;
  const bottomEdge = footer?.top ?? area.bottom;
  return {
    top,
    bottom: Math.max(0, viewport.height - bottomEdge) + GAP,
    right: Math.max(0, viewport.width - rightEdge) + GAP,
    width: Math.max(MIN_WIDTH, rightEdge - leftEdge - 2 * GAP),
  };
}

const boxOf = (root: Element, selector: string): Box | undefined =>
  root.querySelector(selector)?.getBoundingClientRect();

/** Measures the main area's parts and sets the lane's variables on `root`. */
export function placeToastLane(area: HTMLElement, root: HTMLElement): void {
  const lane = toastLane(
    {
      area: area.getBoundingClientRect(),
      rows: boxOf(area, '.tl-scroll'),
      footer: boxOf(area, '.tl-footer'),
      side: boxOf(area, '.side-panel'),
      textColumns: boxOf(area, 'th.tl-location'),
    },
    { width: window.innerWidth, height: window.innerHeight },
  );
  root.style.setProperty('--toast-lane-top', `${lane.top}px`);
  root.style.setProperty('--toast-lane-bottom', `${lane.bottom}px`);
  root.style.setProperty('--toast-lane-right', `${lane.right}px`);
  root.style.setProperty('--toast-lane-width', `${lane.width}px`);
}
