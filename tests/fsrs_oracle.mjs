// Replays a table of review histories through the reference scheduler (the FSRS-6 model of
// its fsrs()) and prints, for every review, the outcome of each of the four grades before it.
// Input lines: "history NAME RETENTION MAXIMUM_INTERVAL [W0 ... W20]" (the 21 weights, when
// not the defaults) then "review UNIX_SECONDS GRADE".
// Output lines: NAME INDEX ELAPSED, then for Again, Hard, Good and Easy in turn: STATE
//               STABILITY DIFFICULTY DUE REPS LAPSES SCHEDULED STEP (DUE in Unix seconds).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [tablePath, modulePath] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { fsrs, generatorParameters, createEmptyCard, dateDiffInDays } = require(modulePath);

let scheduler = null;
let card = null;
let name = '';
let index = 0;
for (const line of readFileSync(tablePath, 'utf8').split('\n')) {
  const f = line.trim().split(/\s+/);
  if (f[0] === 'history') {
    name = f[1];
    index = 0;
    const parameters = {
      enable_fuzz: false,
      request_retention: Number(f[2]),
      maximum_interval: Number(f[3]),
    };
    if (f.length > 4) parameters.w = f.slice(4).map(Number);
    scheduler = fsrs(generatorParameters(parameters));
    card = null;
  } else if (f[0] === 'review') {
    const now = new Date(Number(f[1]) * 1000);
    if (card === null) card = createEmptyCard(now);
    const elapsed = card.state === 0 ? 0 : dateDiffInDays(card.last_review, now);
    const preview = scheduler.repeat(card, now);
    const fields = [name, index++, elapsed];
    for (const g of [1, 2, 3, 4]) {
      const c = preview[g].card;
      fields.push(c.state, c.stability, c.difficulty, c.due.getTime() / 1000, c.reps, c.lapses,
                  c.scheduled_days, c.learning_steps);
    }
    console.log(fields.join(' '));
    card = preview[Number(f[2])].card;
  }
}
