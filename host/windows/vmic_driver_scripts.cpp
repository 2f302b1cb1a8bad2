/*
 * Builds two self-contained PowerShell scripts as text, one adding a driver package and its
 * device, the other removing both. Fixed fragments are joined first, and the numbered placeholders
 * are then filled with quoted values. Both scripts append their progress to the log and exit with
 * 0 on success, or with a code that tells which stage failed. A pending restart still exits 0, so
 * only the REBOOT_REQUIRED line in the log reveals it.
 */
#include "windows/vmic_driver_scripts.h"

#include "core/text/placeholders.h"
#include "windows/powershell_text.h"

namespace vemora {

namespace {

// {0} device tool, {1} hardware id, {2} log, {3} INF.
constexpr std::string_view k_test_device = R"ps(function Test-VemoraDevice {
    $probe = & '{0}' hwids '{1}' 2>&1
    $probe | Out-File '{2}' -Append
    return (($probe | Out-String) -match [regex]::Escape('{1}'))
}
)ps";

// The device is probed before anything changes, because the result picks update or install. Exit
// codes are saved at once since the later probe runs the tool again and overwrites $LASTEXITCODE.
// For example, pnputil 3010 with devcon 0 and a device found logs REBOOT_REQUIRED, then OK, and
// exits 0.
constexpr std::string_view k_install_body = R"ps(try {
    $deviceExists = Test-VemoraDevice
    & pnputil /add-driver '{3}' *>> '{2}'
    $pnputilCode = $LASTEXITCODE
    "pnputil exit $pnputilCode" | Out-File '{2}' -Append
    if (@(0, 259, 3010, 1641) -notcontains $pnputilCode) { exit 10 }
    if ($deviceExists) {
        $action = 'update'
        & '{0}' update '{3}' '{1}' *>> '{2}'
    } else {
        $action = 'install'
        & '{0}' install '{3}' '{1}' *>> '{2}'
    }
    $devconCode = $LASTEXITCODE
    "devcon $action exit $devconCode" | Out-File '{2}' -Append
    if ($devconCode -ne 0 -and $devconCode -ne 1) { exit 20 }
    if (-not (Test-VemoraDevice)) {
        'Vemora device verification failed' | Out-File '{2}' -Append
        exit 30
    }
    if ($pnputilCode -eq 3010 -or $pnputilCode -eq 1641 -or $devconCode -eq 1) {
        'REBOOT_REQUIRED' | Out-File '{2}' -Append
    }
    'OK' | Out-File '{2}' -Append
    exit 0
} catch {
    $_ | Out-File '{2}' -Append
    exit 99
}
)ps";

// Remembers the latest oemN.inf name until a line mentions VemoraAudio.inf, so oem12.inf followed
// by that name yields oem12.inf. This relies on the published name being listed first. Clearing it
// after a match keeps a later mention from being credited to the same package. A failed listing
// throws, which the uninstall body turns into exit 99.
constexpr std::string_view k_driver_packages = R"ps(function Get-VemoraDriverPackages {
    $lines = & pnputil /enum-drivers 2>&1
    $enumCode = $LASTEXITCODE
    $lines | Out-File '{2}' -Append
    if ($enumCode -ne 0) { throw "pnputil /enum-drivers exit $enumCode" }
    $packages = @()
    $published = $null
    foreach ($line in $lines) {
        $text = "$line"
        if ($text -match '(?i)\b(oem\d+\.inf)\b') { $published = $Matches[1] }
        if ($published -and $text -match '(?i)\bVemoraAudio\.inf\b') {
            $packages += $published
            $published = $null
        }
    }
    return @($packages | Sort-Object -Unique)
}
)ps";

// Tool errors are only logged; the state found afterwards decides. A remaining device always gives
// exit 20, but leftover packages give exit 30 only when no restart is pending. The @() wrapper
// keeps Count valid for zero or one package.
constexpr std::string_view k_uninstall_body = R"ps(try {
    $rebootRequired = $false
    if (Test-VemoraDevice) {
        & '{0}' remove '{1}' *>> '{2}'
        $removeCode = $LASTEXITCODE
        "devcon remove exit $removeCode" | Out-File '{2}' -Append
        if ($removeCode -eq 1) {
            $rebootRequired = $true
        } elseif ($removeCode -ne 0) {
            'devcon remove reported an error; final-state verification will decide' | Out-File '{2}' -Append
        }
    } else {
        'Vemora device already absent' | Out-File '{2}' -Append
    }
    foreach ($package in Get-VemoraDriverPackages) {
        & pnputil /delete-driver $package /uninstall /force *>> '{2}'
        $deleteCode = $LASTEXITCODE
        "pnputil delete $package exit $deleteCode" | Out-File '{2}' -Append
        if ($deleteCode -eq 3010 -or $deleteCode -eq 1641) {
            $rebootRequired = $true
        } elseif ($deleteCode -ne 0 -and $deleteCode -ne 259) {
            'driver package deletion reported an error; final-state verification will decide' | Out-File '{2}' -Append
        }
    }
    Start-Sleep -Milliseconds 500
    $deviceRemains = Test-VemoraDevice
    $remainingPackages = @(Get-VemoraDriverPackages)
    if ($deviceRemains) {
        'Vemora device still present after removal' | Out-File '{2}' -Append
        exit 20
    }
    if ($remainingPackages.Count -gt 0 -and -not $rebootRequired) {
        ('Vemora driver packages still present: ' + ($remainingPackages -join ', ')) | Out-File '{2}' -Append
        exit 30
    }
    if ($rebootRequired) {
        'REBOOT_REQUIRED' | Out-File '{2}' -Append
    }
    'OK' | Out-File '{2}' -Append
    exit 0
} catch {
    $_ | Out-File '{2}' -Append
    exit 99
}
)ps";

// Must run first: it makes cmdlet errors terminating, so they reach the catch blocks.
constexpr std::string_view k_stop_on_error = "$ErrorActionPreference = 'Stop'\n";

}  // namespace

std::string vmic_install_script(std::string_view devcon, std::string_view hardware_id, std::string_view log,
                                std::string_view inf) {
  std::string script = std::string(k_stop_on_error) + std::string(k_test_device) + std::string(k_install_body);
  // The order of this list is the placeholder numbering, {0} to {3}.
  return fill(script, {ps_quote(devcon), ps_quote(hardware_id), ps_quote(log), ps_quote(inf)});
}

std::string vmic_uninstall_script(std::string_view devcon, std::string_view hardware_id, std::string_view log) {
  // Both functions must be defined before the body that calls them runs.
  std::string script = std::string(k_stop_on_error) + std::string(k_test_device) + std::string(k_driver_packages) +
                       std::string(k_uninstall_body);
  // Three values suffice because no fragment used here contains {3}.
  return fill(script, {ps_quote(devcon), ps_quote(hardware_id), ps_quote(log)});
}

}  // namespace vemora
