/*
 * Builds the PowerShell scripts that probe for, install and remove the display driver by filling
 * numbered placeholders in fixed templates. Paths and hardware ids pass through ps_quote first,
 * because the templates set them between single quotes. The install script ends with 10 when
 * pnputil fails, 20 when the device tool fails, 99 on a caught exception and 0 otherwise.
 */
#include "windows/display_driver_scripts.h"

#include "core/text/placeholders.h"
#include "windows/powershell_text.h"

namespace vemora {

namespace {

// The filter lands inside the condition as code, unquoted, so it must be empty or continue the
// expression, as "-and ..." does.
constexpr std::string_view k_probe =
    "Get-PnpDevice -ErrorAction SilentlyContinue | Where-Object { $_.HardwareID -like '*vemora_display*' {0} } | "
    "Select-Object -First 1 | ForEach-Object { 'yes' }";

// {0} certificate lines, {1} INF, {2} log, {3} device tool, {4} hardware id.
constexpr std::string_view k_install = R"ps($ErrorActionPreference = 'Stop'
try {
{0}
  & pnputil /add-driver '{1}' /install *>> '{2}'
  if ($LASTEXITCODE -ne 0) {
    "pnputil exit $LASTEXITCODE" | Out-File '{2}' -Append
    exit 10
  }
  & '{3}' install '{1}' '{4}' *>> '{2}'
  if ($LASTEXITCODE -ne 0) {
    "devcon exit $LASTEXITCODE" | Out-File '{2}' -Append
    exit 20
  }
  'OK' | Out-File '{2}' -Append
  exit 0
} catch {
  $_ | Out-File '{2}' -Append
  exit 99
}
)ps";

// {0} is the certificate file and {1} the log. The Root store lets the signature chain to a
// trusted root; TrustedPublisher lets the driver install without a question about its publisher.
constexpr std::string_view k_certificate_lines =
    "Import-Certificate -FilePath '{0}' -CertStoreLocation Cert:\\LocalMachine\\Root *>> '{1}' | Out-Null\n"
    "Import-Certificate -FilePath '{0}' -CertStoreLocation Cert:\\LocalMachine\\TrustedPublisher *>> '{1}' | Out-Null\n";

// {0} device tool, {1} hardware id, {2} log.
constexpr std::string_view k_uninstall = R"ps($ErrorActionPreference = 'Continue'
& '{0}' remove '{1}' *>> '{2}'
$lastOem = $null
& pnputil /enum-drivers 2>$null | ForEach-Object {
  if ($_ -match 'Published Name\s*:\s*(oem\d+\.inf)') {
    $script:lastOem = $Matches[1]
  } elseif ($_ -match 'Original Name\s*:\s*VemoraDisplay\.inf' -and $script:lastOem) {
    & pnputil /delete-driver $script:lastOem /uninstall /force *>> '{2}'
  }
}
'OK' | Out-File '{2}' -Append
exit 0
)ps";

}  // namespace

std::string display_pnp_probe_script(std::string_view filter) { return fill(k_probe, {filter}); }

std::string display_install_script(const std::optional<std::string>& certificate, const std::string& inf,
                                   const std::string& log, const std::string& devcon, std::string_view hardware_id) {
  const std::string quoted_log = ps_quote(log);
  const std::string certificate_lines = certificate ? fill(k_certificate_lines, {ps_quote(*certificate), quoted_log}) : "";
  // The certificate lines are already quoted and go in as code; quoting them again would double
  // their own quotes.
  return fill(k_install, {certificate_lines, ps_quote(inf), quoted_log, ps_quote(devcon), ps_quote(hardware_id)});
}

std::string display_uninstall_script(const std::string& devcon, std::string_view hardware_id, const std::string& log) {
  return fill(k_uninstall, {ps_quote(devcon), ps_quote(hardware_id), ps_quote(log)});
}

}  // namespace vemora
