// `doc-list-update` {docNum, title}: raised after every successful title save, for the overlay
// layout and the documents sidebar.
export const DOC_LIST_UPDATE_EVENT = 'doc-list-update';

export interface DocListUpdateDetail {
  docNum: string;
  title: string;
}

export function dispatchDocListUpdate(detail: DocListUpdateDetail): void {
  window.dispatchEvent(new CustomEvent<DocListUpdateDetail>(DOC_LIST_UPDATE_EVENT, { detail }));
}
