export * from './update-flow';
