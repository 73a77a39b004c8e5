const failures = [];
const value = await __HOST__.shell.open('https://doi.org/10.1000/xyz');
if (value !== undefined) failures.push('fulfilled with ' + JSON.stringify(value));
return failures;
