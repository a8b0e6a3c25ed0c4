import { describe, expect, it } from 'vitest';
import { AnswerWatch, lateAnswerMs, type AnswerWatchClock } from '../answerWatch';

describe('a vMix that answers late is named while it lasts', () => {
  it.each([
    { name: 'no answers', answers: [], now: 0, late: null },
    {
      name: 'answers within a second',
      answers: [
        [0, 40],
        [500, 1000],
      ],
      now: 600,
      late: null,
    },
    {
      name: 'one answer 3.1 s late',
      answers: [
        [0, 40],
        [3100, 3100],
      ],
      now: 60_000,
      late: 3100,
    },
    {
      name: 'the newest late answer counts',
      answers: [
        [0, 3100],
        [9000, 1500],
      ],
      now: 9000,
      late: 1500,
    },
    {
      name: 'fast again for 4.9 s',
      answers: [
        [0, 3100],
        [1000, 20],
        [5000, 30],
      ],
      now: 5900,
      late: 3100,
    },
    {
      name: 'fast again for 5 s',
      answers: [
        [0, 3100],
        [1000, 20],
        [5000, 30],
      ],
      now: 6000,
      late: null,
    },
    {
      name: 'late again after fast ones',
      answers: [
        [0, 3100],
        [1000, 20],
        [7000, 2000],
      ],
      now: 20_000,
      late: 2000,
    },
  ])('$name: $late', ({ answers, now, late }) => {
    expect(
      lateAnswerMs(
        answers.map(([at = 0, ms = 0]) => ({ at, ms })),
        now,
      ),
    ).toBe(late);
  });

  it('times every send, failed ones too, and clears itself once vMix keeps time again', async () => {
    let time = 0;
    const timers: { at: number; run: () => void }[] = [];
    const clock: AnswerWatchClock = {
      now: () => time,
      setTimeout: (run, ms) => timers.push({ at: time + ms, run }),
    };
    const moveTo = (to: number) => {
      time = to;
      for (const timer of timers.splice(0).sort((a, b) => a.at - b.at))
        if (timer.at <= to) timer.run();
        else timers.push(timer);
    };
    const watch = new AnswerWatch(clock);
    const changes: (number | null)[] = [];
    watch.subscribe(() => changes.push(watch.getLateMs()));
    const send = (ms: number, fails = false) =>
      watch.time(() => {
        time += ms;
        return fails ? Promise.reject(new Error('HTTP 500')) : Promise.resolve();
      });

    await send(30);
    expect(watch.getLateMs()).toBeNull();
    await expect(send(3100, true)).rejects.toThrow('HTTP 500');
    expect(watch.getLateMs()).toBe(3100);
    await send(20);
    moveTo(time + 4000);
    expect(watch.getLateMs()).toBe(3100);
    moveTo(time + 2000);
    expect(watch.getLateMs()).toBeNull();
    expect(changes).toEqual([3100, null]);
  });
});
