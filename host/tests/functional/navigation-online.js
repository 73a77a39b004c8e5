// Same rule with a reachable server (@WEB@ is filled in by the test): the framed page loads in
// its iframe, the main-frame navigation is refused once the response arrives.
const frame = document.createElement('iframe');
frame.src = '@WEB@/framed';
const loaded = await new Promise((resolve) => {
    frame.onload = () => resolve(true);
    document.body.append(frame);
    setTimeout(() => resolve(false), 5000);
});
frame.remove();
if (!loaded) return ['framed web page did not load'];
setTimeout(() => { location.href = '@WEB@/navigated'; }, 0);
return 'scheduled';
