// Second window of the same process: sees the first window's write and answers on the channel.
const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('lumeo-shared-test', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(String(request.error));
});
const read = () => new Promise((resolve, reject) => {
    const request = db.transaction('kv').objectStore('kv').get('value');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(String(request.error));
});
// The first window may still be finishing its write.
let found;
for (let i = 0; i < 100 && found === undefined; ++i) {
    found = await read();
    if (found === undefined) await new Promise((resolve) => setTimeout(resolve, 100));
}
new BroadcastChannel('lumeo-host-test').postMessage('window 2 found ' + found);
return 'window 2 found: ' + found;
