export { apiPaths, isTokenFreePath } from './paths';
export { errorMessage, publicFetch, readJson, restCall, restUrl } from './rest';
export type * from './types';
