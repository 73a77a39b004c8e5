// Runs after navigation.js (and a pause) in the same page: it must still be that very document.
return [location.href, window.marker];
