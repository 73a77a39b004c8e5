// First window: writes to IndexedDB, then waits for another window's word on a broadcast channel.
const channel = new BroadcastChannel('lumeo-host-test');
const heard = new Promise((resolve) => {
    channel.onmessage = (e) => resolve(e.data);
    setTimeout(() => resolve('nothing heard'), 30000);
});
const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('lumeo-shared-test', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(String(request.error));
});
await new Promise((resolve, reject) => {
    const t = db.transaction('kv', 'readwrite');
    t.objectStore('kv').put('written in window 1', 'value');
    t.oncomplete = resolve;
    t.onerror = () => reject(String(t.error));
});
return 'window 1 heard: ' + await heard;
