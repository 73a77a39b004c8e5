// Scenario for the start-up breakdown (bench/startup.sh --marks): waits until the first view
// is drawn and the page has settled, then answers with the page's marks, the navigation and
// paint timings and the time origin (epoch ms), all in page time.
const marks = window.__startMarks;
const until = Date.now() + 20000;
while (marks['view drawn'] === undefined || marks['load'] === undefined) {
  if (Date.now() > until) break;
  await new Promise((resolve) => setTimeout(resolve, 20));
}
await new Promise((resolve) => setTimeout(resolve, 300));
const nav = performance.getEntriesByType('navigation')[0];
// The engine's timeOrigin may not share the wall clock's epoch; this pair does.
const out = { origin: Date.now() - performance.now(), marks: { ...marks } };
if (nav) {
  for (const k of ['responseEnd', 'domInteractive', 'domContentLoadedEventStart', 'domContentLoadedEventEnd', 'loadEventEnd'])
    out.marks[`navigation ${k}`] = nav[k];
}
for (const p of performance.getEntriesByType('paint')) out.marks[p.name] = p.startTime;
// Marks the page itself set (performance.mark), e.g. in a build instrumented to find where time goes.
for (const m of performance.getEntriesByType('mark')) out.marks[`mark ${m.name}`] = m.startTime;
return JSON.stringify(out);
