export { createDocumentAndRecord, UNTITLED, type CreateDocumentOptions, type StartFailure } from './create-document';
export { DOC_LIST_UPDATE_EVENT, dispatchDocListUpdate, type DocListUpdateDetail } from './doc-list-update-event';
export { formatStartTime, titleFromDocumentList, type DocumentTitle } from './document-title';
export { generateTitle, titleSourceText, type TranscriptText } from './title-generation';
export { createTitleSaver, TITLE_SAVE_DELAY_MS, type TitleSaver } from './title-saver';
export { useDocumentTitle, type DocumentTitleInputs, type DocumentTitleState } from './use-document-title';
