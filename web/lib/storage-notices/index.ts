export { listenToStorageNotices, reportStorageFailure, type StorageFailure } from './storage-notices';
export { watchProfileFolder } from './profile-watch';
