// The material calls of the main REST service. All but the storage upload carry the bearer
// token; the storage URL is pre-signed and takes the bytes as they are.
import { apiPaths, readJson, restCall, type Material, type MaterialConvertRequest, type MaterialsAnswer, type MaterialUploadUrlAnswer } from '@/lib/api';
import type { MaterialId } from './selection';

export interface MaterialsApi {
  /** The records, or null when the answer is not a success or carries no list. */
  list(): Promise<Material[] | null>;
  remove(id: MaterialId): Promise<Response>;
  saveGlossary(id: MaterialId, glossary: string[]): Promise<Response>;
  uploadUrl(filename: string): Promise<Response>;
  putFile(uploadUrl: string, file: Blob): Promise<Response>;
  convert(request: MaterialConvertRequest): Promise<Response>;
}

function isRecord(value: unknown): value is Material {
  return value !== null && typeof value === 'object' && 'id' in value && (typeof (value as Material).id === 'string' || typeof (value as Material).id === 'number');
}

export const materialsApi: MaterialsApi = {
  async list() {
    const response = await restCall(apiPaths.materials.list);
    if (!response.ok) return null;
    const data = (await readJson<MaterialsAnswer>(response))?.data;
    return Array.isArray(data) ? data.filter(isRecord) : null;
  },
  remove: (id) => restCall(apiPaths.materials.material(id), 'DELETE'),
  saveGlossary: (id, glossary) => restCall(apiPaths.materials.glossary(id), 'PATCH', { glossary }),
  uploadUrl: (filename) => restCall(apiPaths.materials.uploadUrl, 'POST', { filename }),
  putFile: (uploadUrl, file) => fetch(uploadUrl, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: file }),
  convert: (request) => restCall(apiPaths.materials.convert, 'POST', request),
};

export async function uploadTarget(response: Response): Promise<MaterialUploadUrlAnswer | null> {
  const body = await readJson<Partial<MaterialUploadUrlAnswer>>(response);
  if (typeof body?.upload_url !== 'string' || typeof body.storage_path !== 'string') return null;
  if (typeof body.material_id !== 'string' && typeof body.material_id !== 'number') return null;
  return body as MaterialUploadUrlAnswer;
}
