// A fader sends at most once per interval while dragged (vMix takes about a dozen volume
// changes a second without lag) and always once on release, so the last value lands.
export const FADER_SEND_MS = 80;

export class Throttle {
  private last = -Infinity;

  constructor(
    private readonly send: (v: number) => void,
    private readonly now: () => number,
    private readonly interval = FADER_SEND_MS,
  ) {}

  move(v: number): void {
    const t = this.now();
    if (t - this.last >= this.interval) {
      this.last = t;
      this.send(v);
    }
  }

  release(v: number): void {
    this.last = this.now();
    this.send(v);
  }
}
