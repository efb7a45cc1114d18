// Runs the reference optimizer on review histories and prints what it makes of them.
// Input lines: "question DAY:GRADE DAY:GRADE ..." (one question's reviews in time order) and
// "weights LABEL W0, ..., W20". Every review after the first on a later day than the one before
// is one item, with the reviews before it (as fit/fit.h makes them).
// Output lines: "fitted W0,...,W20 SECONDS" when called with --fit, then for every weights line
// (and the fitted weights, labelled "fitted"): "evaluate LABEL LOG_LOSS RMSE".
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [tablePath, modulePath, ...flags] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { FSRSBinding, FSRSBindingItem, FSRSBindingReview, computeParameters } = require(modulePath);

const items = [];
const weights = [];
for (const line of readFileSync(tablePath, 'utf8').split('\n')) {
  const f = line.trim().split(/\s+/);
  if (f[0] === 'question') {
    const reviews = [];
    let last = null;
    for (const review of f.slice(1)) {
      const [day, grade] = review.split(':').map(Number);
      reviews.push(new FSRSBindingReview(grade, last === null ? 0 : Math.max(0, day - last)));
      last = day;
      if (reviews.length > 1 && reviews[reviews.length - 1].deltaT > 0) {
        items.push(new FSRSBindingItem(reviews.slice()));
      }
    }
  } else if (f[0] === 'weights') {
    weights.push([f[1], f.slice(2).join('').split(',').map(Number)]);
  }
}
if (flags.includes('--fit')) {
  const start = process.hrtime.bigint();
  const fitted = await computeParameters(items, {
    enableShortTerm: true, numRelearningSteps: 1,
    // How often the call looks for the result, in milliseconds: the default (500) makes every
    // fit take half a second, however soon it is done.
    timeout: 1,
  });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`fitted ${fitted.join(',')} ${seconds}`);
  weights.push(['fitted', fitted]);
}
for (const [label, w] of weights) {
  const { logLoss, rmseBins } = new FSRSBinding(w).evaluate(items);
  console.log(`evaluate ${label} ${logLoss} ${rmseBins}`);
}
