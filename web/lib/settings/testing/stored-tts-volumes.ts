// What may sit under "lc_tts_volume" and the volume every reader must take from it; blank text
// is the case the readers once disagreed on.
export const storedTtsVolumes: readonly (readonly [stored: string | null, volume: number])[] = [
  [null, 75], ['', 75], ['  ', 75], ['0', 0], ['40', 40], ['100', 100],
  ['101', 75], ['-1', 75], ['12.5', 75], ['abc', 75],
];
