// Replays a table of review histories through the reference's default scheduler (FSRS-7, no
// fuzz) and prints, for every review, the outcome of each of the four grades before it.
// Input lines: "history NAME RETENTION MAXIMUM_INTERVAL" then "review UNIX_MILLISECONDS GRADE".
// Output lines: NAME INDEX ELAPSED_DAYS, then for Again, Hard, Good and Easy in turn: STATE
//               STABILITY FAST_STABILITY DIFFICULTY DUE REPS LAPSES SCHEDULED_DAYS STEP
//               (DUE in Unix milliseconds).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [tablePath, modulePath] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { DefaultScheduler } = require(modulePath);

let scheduler = null;
let card = null;
let name = '';
let index = 0;
for (const line of readFileSync(tablePath, 'utf8').split('\n')) {
  const f = line.trim().split(/\s+/);
  if (f[0] === 'history') {
    name = f[1];
    index = 0;
    scheduler = await DefaultScheduler({
      enableFuzz: false,
      desiredRetention: Number(f[2]),
      maximumInterval: Number(f[3]),
    });
    card = null;
  } else if (f[0] === 'review') {
    const now = new Date(Number(f[1]));
    if (card === null) card = scheduler.newCard({ now });
    const elapsed = card.lastReviewAt === null ? 0 : (now - card.lastReviewAt) / 86400000;
    const preview = [...scheduler.preview({ card, now })];
    const fields = [name, index++, elapsed];
    for (const p of preview) {
      const c = p.card;
      fields.push(c.state, c.stability, c.stabilityFast, c.difficulty, c.dueAt.getTime(), c.reps,
                  c.lapses, c.scheduledDays, c.learningStep);
    }
    console.log(fields.join(' '));
    card = preview[Number(f[2]) - 1].card;
  }
}
