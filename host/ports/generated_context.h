#pragma once
#include <memory>

#include "base/app_config_records.h"
#include "ports/host_services.h"
#include "ports/page_assets.h"

namespace vemora {

// The start-up record: configuration, allowed-operation set, default icon, embedded assets.
struct GeneratedContext {
  AppConfig config;
  std::shared_ptr<const OperationAcl> acl;
  WindowIcon default_icon;
  AssetServer assets;
};

}  // namespace vemora
