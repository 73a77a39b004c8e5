// Lint rules that hold the house together: no raw HTML sinks outside the one
// sanitizer and the snapshot frame, no import cycles, and imports that follow
// the folder tree (entry → subsystems → workspace, only through index.ts).
import tseslint from 'typescript-eslint';
import importX from 'eslint-plugin-import-x';
import nounsanitized from 'eslint-plugin-no-unsanitized';

const SUBSYSTEMS = ['discovery', 'library', 'writing', 'reading', 'graph', 'tools', 'references'];
const PAGE_DIRS = ['app', 'workspace', ...SUBSYSTEMS];

// Assignments and calls that turn text into markup.
const RAW_SINKS = [
  { selector: "AssignmentExpression > MemberExpression.left[property.name='innerHTML']", message: 'Rich text enters only through sanitizeHtml/setRichHtml.' },
  { selector: "AssignmentExpression > MemberExpression.left[property.name='outerHTML']", message: 'No raw HTML sinks.' },
  { selector: "AssignmentExpression > MemberExpression.left[property.name='srcdoc']", message: 'Stored pages are shown only by the snapshot frame.' },
  { selector: "CallExpression[callee.property.name='insertAdjacentHTML']", message: 'No raw HTML sinks.' },
  { selector: "CallExpression[callee.property.name=/^write(ln)?$/][callee.object.property.name='document']", message: 'No document.write.' },
  { selector: "CallExpression[callee.property.name=/^write(ln)?$/][callee.object.name='document']", message: 'No document.write.' },
  { selector: "CallExpression[callee.property.name='createContextualFragment']", message: 'No raw HTML sinks.' },
];

// Kernel modules without DOM or store, which node's unit tests load as they are.
const PURE_KERNEL = ['text-fold.ts', 'graphemes.ts', 'direction-controls.ts', 'names.ts'];

// A folder may import another subsystem only through its index.ts.
function otherInternals(self) {
  return SUBSYSTEMS.concat(['workspace']).filter((d) => d !== self).map((d) => ({
    group: [`../${d}/*`, `!../${d}/index.ts`, ...(d === 'workspace' ? PURE_KERNEL.map((f) => `!../workspace/${f}`) : [])],
    message: `Import ${d}/ only through its index.ts.`,
    // Types carry no coupling at run time; pure modules take them from where they are defined.
    allowTypeImports: true,
  }));
}

export default [
  { ignores: ['build/**', 'node_modules/**', 'test-results/**', 'playwright-report/**'] },
  {
    files: PAGE_DIRS.map((d) => `${d}/**/*.ts`),
    languageOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: 'module' },
    plugins: { 'import-x': importX, 'no-unsanitized': nounsanitized, '@typescript-eslint': tseslint.plugin },
    settings: { 'import-x/extensions': ['.ts'], 'import-x/resolver': { node: { extensions: ['.ts', '.js'] } } },
    rules: {
      'no-unsanitized/method': 'error',
      'no-unsanitized/property': 'error',
      'no-restricted-syntax': ['error', ...RAW_SINKS],
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
    },
  },
  // The kernel imports no subsystem.
  {
    files: ['workspace/**/*.ts'],
    rules: {
      '@typescript-eslint/no-restricted-imports': ['error', { patterns: [{ group: ['../*'], message: 'workspace/ imports no other folder.' }] }],
    },
  },
  ...SUBSYSTEMS.map((d) => ({
    files: [`${d}/**/*.ts`],
    ignores: [`${d}/**/*.test.ts`],
    rules: {
      '@typescript-eslint/no-restricted-imports': [
        'error',
        { patterns: [{ group: ['../app/*'], message: 'Only the entry imports app/.' }, ...otherInternals(d), { group: ['../../*'], message: 'Imports never climb out of the tree.' }] },
      ],
    },
  })),
  {
    files: ['app/**/*.ts'],
    rules: {
      '@typescript-eslint/no-restricted-imports': ['error', { patterns: [...otherInternals('app'), { group: ['../../*'], message: 'Imports never climb out of the tree.' }] }],
    },
  },
  // The one sanitizer and the snapshot frame are the only places allowed to write markup.
  {
    files: ['workspace/sanitize.ts', 'library/snapshot-frame.ts'],
    rules: { 'no-restricted-syntax': 'off', 'no-unsanitized/property': 'off', 'no-unsanitized/method': 'off' },
  },
];
