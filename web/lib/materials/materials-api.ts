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

/** A record as the views can use it, whatever the service sent; null when it has no usable id. */
export function materialRecord(value: unknown): Material | null {
  if (value === null || typeof value !== 'object') return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.id !== 'string' && typeof raw.id !== 'number') return null;
  return {
    ...(raw as object),
    id: raw.id,
    filename: typeof raw.filename === 'string' ? raw.filename : '',
    status: (typeof raw.status === 'string' ? raw.status : '') as Material['status'],
    error_message: typeof raw.error_message === 'string' ? raw.error_message : null,
    glossary: Array.isArray(raw.glossary) ? raw.glossary.filter((t): t is string => typeof t === 'string') : null,
  };
}

export const materialsApi: MaterialsApi = {
  async list() {
    const response = await restCall(apiPaths.materials.list);
    if (!response.ok) return null;
    const data = (await readJson<MaterialsAnswer>(response))?.data;
    return Array.isArray(data) ? data.map(materialRecord).filter((m): m is Material => m !== null) : null;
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
