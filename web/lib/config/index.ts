export * from './app-config';
export * from './shell';
