$ErrorActionPreference = 'Stop'
try {
Import-Certificate -FilePath 'C:\Program Files\Vemora 문서\VemoraDisplayDriver\package.cer' -CertStoreLocation Cert:\LocalMachine\Root *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' | Out-Null
Import-Certificate -FilePath 'C:\Program Files\Vemora 문서\VemoraDisplayDriver\package.cer' -CertStoreLocation Cert:\LocalMachine\TrustedPublisher *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' | Out-Null

  & pnputil /add-driver 'C:\Program Files\Vemora 문서\VemoraDisplayDriver\VemoraDisplay.inf' /install *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log'
  if ($LASTEXITCODE -ne 0) {
    "pnputil exit $LASTEXITCODE" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' -Append
    exit 10
  }
  & 'C:\Program Files\Vemora 문서\VemoraDriver\devcon.exe' install 'C:\Program Files\Vemora 문서\VemoraDisplayDriver\VemoraDisplay.inf' 'Root\vemora_display' *>> 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log'
  if ($LASTEXITCODE -ne 0) {
    "devcon exit $LASTEXITCODE" | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' -Append
    exit 20
  }
  'OK' | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' -Append
  exit 0
} catch {
  $_ | Out-File 'C:\Users\O''Neil\AppData\Local\Temp\vemora_display_install_4242.log' -Append
  exit 99
}
