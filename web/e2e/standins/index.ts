export { allowedCommands, parseAllowedCommands } from './allowed-commands';
export { installFakeBridge, type BridgeCall, type BridgeReply, type FakeBridgeOptions } from './fake-host-bridge';
export { routeRestTo } from './rest-route';
export { startRestStandIn, type LoggedRequest, type RestReply, type RestStandIn } from './rest-standin';
