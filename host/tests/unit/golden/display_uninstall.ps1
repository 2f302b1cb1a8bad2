$ErrorActionPreference = 'Continue'
& 'C:\Program Files\Vemora 문서\VemoraDriver\devcon.exe' remove 'Root\vemora_display' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_uninstall_4242.log'
$lastOem = $null
& pnputil /enum-drivers 2>$null | ForEach-Object {
  if ($_ -match 'Published Name\s*:\s*(oem\d+\.inf)') {
    $script:lastOem = $Matches[1]
  } elseif ($_ -match 'Original Name\s*:\s*VemoraDisplay\.inf' -and $script:lastOem) {
    & pnputil /delete-driver $script:lastOem /uninstall /force *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_uninstall_4242.log'
  }
}
'OK' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_uninstall_4242.log' -Append
exit 0
