// Advances a value in IndexedDB by one step per run, so restarts show what survived.
const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('lumeo-host-test', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(String(request.error));
});
const tx = (mode, work) => new Promise((resolve, reject) => {
    const t = db.transaction('kv', mode);
    const request = work(t.objectStore('kv'));
    t.oncomplete = () => resolve(request.result);
    t.onerror = () => reject(String(t.error));
});
const found = await tx('readonly', (store) => store.get('value'));
if (found === undefined) {
    await tx('readwrite', (store) => store.put('first', 'value'));
    return 'stored first';
}
if (found === 'first') {
    await tx('readwrite', (store) => store.put('second', 'value'));
    return 'found first, stored second';
}
return 'found ' + found;
