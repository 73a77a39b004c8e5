// The few parts of the citation-js packages this folder uses; they ship no types.
declare module '@citation-js/core' {
  interface InputOptions {
    forceType?: string;
    generateGraph?: boolean;
  }
  export const plugins: {
    input: {
      chain(input: unknown, options?: InputOptions): unknown;
      chainLink(input: unknown, options?: InputOptions): unknown;
    };
  };
}
declare module '@citation-js/plugin-bibtex';
declare module '@citation-js/plugin-ris';
