// Replays a table of review histories through the reference scheduler and prints, for every
// review, the state after it and the due offset of each of the four grades before it.
// Input lines: "history NAME RETENTION MAXIMUM_INTERVAL" then "review UNIX_SECONDS GRADE".
// Output lines: NAME INDEX STATE STABILITY DIFFICULTY DUE REPS LAPSES SCHEDULED ELAPSED STEP
//               AGAIN HARD GOOD EASY (the last four: seconds from the review to its due).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [tablePath, modulePath] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { fsrs, generatorParameters, createEmptyCard } = require(modulePath);

let scheduler = null;
let card = null;
let name = '';
let index = 0;
for (const line of readFileSync(tablePath, 'utf8').split('\n')) {
  const f = line.trim().split(/\s+/);
  if (f[0] === 'history') {
    name = f[1];
    index = 0;
    scheduler = fsrs(generatorParameters({
      enable_fuzz: false,
      request_retention: Number(f[2]),
      maximum_interval: Number(f[3]),
    }));
    card = null;
  } else if (f[0] === 'review') {
    const now = new Date(Number(f[1]) * 1000);
    if (card === null) card = createEmptyCard(now);
    const preview = scheduler.repeat(card, now);
    const offsets = [1, 2, 3, 4].map((g) => (preview[g].card.due.getTime() - now.getTime()) / 1000);
    card = preview[Number(f[2])].card;
    console.log([name, index++, card.state, card.stability, card.difficulty,
                 card.due.getTime() / 1000, card.reps, card.lapses, card.scheduled_days,
                 card.elapsed_days, card.learning_steps, ...offsets].join(' '));
  }
}
