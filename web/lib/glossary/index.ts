export { buildGlossaryTerms } from './build-glossary-terms';
