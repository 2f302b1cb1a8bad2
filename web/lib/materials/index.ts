export { materialsApi, type MaterialsApi } from './materials-api';
export { MATERIAL_LIST_EVENT, MATERIAL_SELECTION_EVENT, readSelectedMaterials, type MaterialId } from './selection';
export { ACCEPTED_EXTENSIONS, MAX_UPLOAD_BYTES } from './upload-flow';
export { DESKTOP_MATERIALS_LOG, SIDEBAR_MATERIALS_LOG, useMaterials, type MaterialsController } from './use-materials';
