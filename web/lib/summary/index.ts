export { splitSummaryItems } from './split-items';
export { MalformedSummaryBlock, OversizedSummaryBlock, readSummaryStream, summaryBlockContent, SUMMARY_END_MARKER } from './stream-reader';
export { restSummaryApi, SummaryRequestError, type SavedSummary, type SummaryApi, type TemplateFields } from './summary-api';
export { createSummaryController, summaryRequest, type GenerateInput, type SummaryController, type SummaryState } from './summary-controller';
