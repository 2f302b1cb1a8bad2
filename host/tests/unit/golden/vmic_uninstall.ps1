$ErrorActionPreference = 'Stop'
function Test-VemoraDevice {
    $probe = & 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\devcon.exe' hwids 'Root\vemora_audio' 2>&1
    $probe | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
    return (($probe | Out-String) -match [regex]::Escape('Root\vemora_audio'))
}
function Get-VemoraDriverPackages {
    $lines = & pnputil /enum-drivers 2>&1
    $enumCode = $LASTEXITCODE
    $lines | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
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
try {
    $rebootRequired = $false
    if (Test-VemoraDevice) {
        & 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\devcon.exe' remove 'Root\vemora_audio' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log'
        $removeCode = $LASTEXITCODE
        "devcon remove exit $removeCode" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        if ($removeCode -eq 1) {
            $rebootRequired = $true
        } elseif ($removeCode -ne 0) {
            'devcon remove reported an error; final-state verification will decide' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        }
    } else {
        'Vemora device already absent' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
    }
    foreach ($package in Get-VemoraDriverPackages) {
        & pnputil /delete-driver $package /uninstall /force *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log'
        $deleteCode = $LASTEXITCODE
        "pnputil delete $package exit $deleteCode" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        if ($deleteCode -eq 3010 -or $deleteCode -eq 1641) {
            $rebootRequired = $true
        } elseif ($deleteCode -ne 0 -and $deleteCode -ne 259) {
            'driver package deletion reported an error; final-state verification will decide' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        }
    }
    Start-Sleep -Milliseconds 500
    $deviceRemains = Test-VemoraDevice
    $remainingPackages = @(Get-VemoraDriverPackages)
    if ($deviceRemains) {
        'Vemora device still present after removal' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        exit 20
    }
    if ($remainingPackages.Count -gt 0 -and -not $rebootRequired) {
        ('Vemora driver packages still present: ' + ($remainingPackages -join ', ')) | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
        exit 30
    }
    if ($rebootRequired) {
        'REBOOT_REQUIRED' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
    }
    'OK' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
    exit 0
} catch {
    $_ | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_uninstall_4242.log' -Append
    exit 99
}
