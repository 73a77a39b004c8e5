// Page script for the start-up breakdown (bench/startup.sh --marks), run at document start:
// notes, in page time (ms since the navigation's time origin), when the parser reached the
// first view, when the page's own script had run, when the fonts were ready and when the first
// view was drawn (laid out, then two frames painted, as the probe's ready report counts it).
(() => {
  const marks = (window.__startMarks = {});
  const at = (name) => {
    if (marks[name] === undefined) marks[name] = performance.now();
  };
  document.addEventListener('readystatechange', () => at(`readyState ${document.readyState}`));
  // The page's module script has run by then (it sets __lumeo as it starts).
  document.addEventListener('DOMContentLoaded', () =>
    at(window.__lumeo ? 'page script ran (DOMContentLoaded)' : 'DOMContentLoaded'),
  );
  window.addEventListener('load', () => at('load'));
  const shown = () => {
    const view = document.getElementById('view-search');
    if (!view) return false;
    at('view in the document');
    const box = view.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(view).visibility !== 'hidden';
  };
  const poll = () => {
    if (shown()) {
      at('view laid out');
      requestAnimationFrame(() => requestAnimationFrame(() => at('view drawn')));
    } else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
  document.fonts.ready.then(() => at('fonts ready'));
})();
