$ErrorActionPreference = 'Stop'
function Test-VemoraDevice {
    $probe = & 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\devcon.exe' hwids 'Root\vemora_audio' 2>&1
    $probe | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    return (($probe | Out-String) -match [regex]::Escape('Root\vemora_audio'))
}
try {
    $deviceExists = Test-VemoraDevice
    & pnputil /add-driver 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\VemoraAudio.inf' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log'
    $pnputilCode = $LASTEXITCODE
    "pnputil exit $pnputilCode" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    if (@(0, 259, 3010, 1641) -notcontains $pnputilCode) { exit 10 }
    if ($deviceExists) {
        $action = 'update'
        & 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\devcon.exe' update 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\VemoraAudio.inf' 'Root\vemora_audio' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log'
    } else {
        $action = 'install'
        & 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\devcon.exe' install 'C:\Users\O''Neil\Vemora 문서\VemoraDriver\VemoraAudio.inf' 'Root\vemora_audio' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log'
    }
    $devconCode = $LASTEXITCODE
    "devcon $action exit $devconCode" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    if ($devconCode -ne 0 -and $devconCode -ne 1) { exit 20 }
    if (-not (Test-VemoraDevice)) {
        'Vemora device verification failed' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
        exit 30
    }
    if ($pnputilCode -eq 3010 -or $pnputilCode -eq 1641 -or $devconCode -eq 1) {
        'REBOOT_REQUIRED' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    }
    'OK' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    exit 0
} catch {
    $_ | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_install_4242.log' -Append
    exit 99
}
