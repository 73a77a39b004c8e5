// The driver's HTTP client as the package's ES-module entry names it; its types are published
// under the folder's name.
declare module 'selenium-webdriver/http/index.js' {
  export * from 'selenium-webdriver/http';
}
