export { allowedCommands, parseAllowedCommands } from './allowed-commands';
export { installFakeBridge, type BridgeCall, type BridgeReply, type FakeBridgeOptions } from './fake-host-bridge';
export { routeRestTo } from './rest-route';
export { startRestStandIn, type LoggedRequest, type RestReply, type RestStandIn } from './rest-standin';
export { ADMIN_AFFILIATION, type AdminDirectory, type AdminState, type StandInAdminUser } from './rest-admin';
export { type AccountState, type StandInAccount, type StandInDocument, type StandInMaterial } from './rest-account';
export { startMediaServerStandIn, type EventScript, type MediaReply, type MediaRequest, type MediaRoute, type MediaServerStandIn, type SfuPeer, type Voice } from './media-server-standin';
export { startRealtimeDbStandIn, type DbLogEntry, type JoinScript, type RealtimeDbStandIn, type Row } from './realtime-db-standin';
